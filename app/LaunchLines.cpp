/*
 * Builds a notice's text in English or in the person's language, putting the named phrase, if
 * there is one, before the other texts.
 */
#include "LaunchLines.h"

#include "services/Localization.h"

#include <utility>

namespace {

std::vector<std::string> withFirst(std::string first, const std::vector<std::string>& texts)
{
    std::vector<std::string> all{std::move(first)};
    all.insert(all.end(), texts.begin(), texts.end());
    return all;
}

} // namespace

std::string LaunchNotice::english() const
{
    // The key stands in when fillTexts gives no value.
    return fillTexts(line->english, named ? withFirst(named->english, texts) : texts).value_or(line->key);
}

std::string LaunchNotice::shown() const
{
    return localizeTextsOr(line->key, line->english,
                           named ? withFirst(localizeOr(named->key, named->english), texts) : texts);
}
