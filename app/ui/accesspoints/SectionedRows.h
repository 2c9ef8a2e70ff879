#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The rows of an access-point table: two sections, each a header row and
// then its entries, or a notice row when it has none. Entries are
// positions in the table's own copy of the access-point list.
struct SectionedRows {
    enum class Kind { Header, Notice, Entry, None };
    struct Row {
        Kind kind = Kind::None;
        int section = 0;
        size_t entry = 0;
    };

    std::vector<size_t> first;
    std::vector<size_t> second;

    void clear()
    {
        first.clear();
        second.clear();
    }
    // 1 + max(first, 1) + 1 + max(second, 1).
    int64_t count() const;
    // Kind None for a row outside the table.
    Row at(int64_t row) const;
};
