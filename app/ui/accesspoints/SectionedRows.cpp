/*
 * Works out what each table row shows from the sizes of the two lists alone, so count and at agree
 * as long as the lists don't change between calls.
 */
#include "ui/accesspoints/SectionedRows.h"

#include <algorithm>

namespace {

int64_t shownRows(const std::vector<size_t>& entries)
{
    return std::max<int64_t>(static_cast<int64_t>(entries.size()), 1);
}

// Row `offset` below a section's header.
SectionedRows::Row sectionRow(const std::vector<size_t>& entries, int section, int64_t offset)
{
    if (offset == 0)
        return {SectionedRows::Kind::Header, section, 0};
    const int64_t entry = offset - 1;
    if (entries.empty())
        return {entry == 0 ? SectionedRows::Kind::Notice : SectionedRows::Kind::None, section, 0};
    if (entry < static_cast<int64_t>(entries.size()))
        return {SectionedRows::Kind::Entry, section, entries[static_cast<size_t>(entry)]};
    return {};
}

} // namespace

int64_t SectionedRows::count() const { return 1 + shownRows(first) + 1 + shownRows(second); }

SectionedRows::Row SectionedRows::at(int64_t row) const
{
    // With first = {4, 7} and second empty, this is 3 and count is 5: row 2 is entry 7, row 3 the
    // second header, row 4 its notice.
    const int64_t secondHeader = 1 + shownRows(first);
    if (row < 0 || row >= count())
        return {};
    if (row < secondHeader)
        return sectionRow(first, 0, row);
    return sectionRow(second, 1, row - secondHeader);
}
