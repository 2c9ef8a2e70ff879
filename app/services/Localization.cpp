#include "services/Localization.h"

#include "platform/FileUtils.h"

#include <rapidjson/reader.h>

#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstring>
#include <vector>

namespace {

std::atomic<kite::Language> chosenLanguage{kite::Language::ENGLISH};

// Skips the digits at i; false when they give more than
// maxPlaceholderWidth, which a translated text could use to make the
// formatted result take gigabytes.
bool skipBoundedNumber(const std::string& format, size_t& i)
{
    long value = 0;
    for (; i < format.size() && std::isdigit(static_cast<unsigned char>(format[i])); ++i) {
        value = value * 10 + (format[i] - '0');
        if (value > maxPlaceholderWidth)
            return false;
    }
    return true;
}

bool isLengthModifier(char c) { return std::strchr("hlLqjzt", c) != nullptr; }

// Keeps the members of a JSON object of texts as the reader meets them:
// the first member of each name, its text or none when its value is not a
// string. A nesting deeper than the limit stops the reading.
class TextsReader : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TextsReader> {
public:
    TextsReader(std::map<std::string, std::optional<std::string>, std::less<>>& texts, int maxNesting)
        : texts_(texts), maxNesting_(maxNesting)
    {}

    // Whether the document was an object.
    bool rootIsObject() const { return rootIsObject_; }

    bool Default() { return take(std::nullopt); }
    bool String(const char* text, rapidjson::SizeType length, bool) { return take(std::string(text, length)); }
    bool Key(const char* text, rapidjson::SizeType length, bool)
    {
        if (depth_ == 1)
            key_.assign(text, length);
        return true;
    }
    bool StartObject() { return enter(true); }
    bool StartArray() { return enter(false); }
    bool EndObject(rapidjson::SizeType) { return leave(); }
    bool EndArray(rapidjson::SizeType) { return leave(); }

private:
    bool take(std::optional<std::string> value)
    {
        if (depth_ == 1 && rootIsObject_)
            texts_.try_emplace(key_, std::move(value));
        return true;
    }
    bool enter(bool object)
    {
        if (depth_ == 0)
            rootIsObject_ = object;
        else
            take(std::nullopt);
        return ++depth_ <= maxNesting_;
    }
    bool leave()
    {
        --depth_;
        return true;
    }

    std::map<std::string, std::optional<std::string>, std::less<>>& texts_;
    const int maxNesting_;
    int depth_ = 0;
    bool rootIsObject_ = false;
    std::string key_;
};

} // namespace

namespace {

// Never freed but by a reload: other threads may look texts up until the
// process ends.
std::atomic<Localization*>& loadedTexts()
{
    static std::atomic<Localization*> instance{new Localization(chosenLanguage.load())};
    return instance;
}

} // namespace

Localization* Localization::getInstance() { return loadedTexts().load(); }

void Localization::reload(kite::Language language)
{
    chosenLanguage = language;
    delete loadedTexts().exchange(new Localization(language));
}

void Localization::setLanguage(kite::Language language) { chosenLanguage = language; }

const char* Localization::fileNameFor(kite::Language language)
{
    return language == kite::Language::JAPANESE ? "localization/jp.json" : "localization/en.json";
}

Localization::Localization(kite::Language language)
{
    std::string text = kite::FileUtils::getInstance()->getStringFromFile(fileNameFor(language));
    // Whatever follows the last closing brace (a NUL, editor residue) is
    // not part of the document.
    const size_t end = text.rfind('}');
    text.resize(end == std::string::npos ? 0 : end + 1);
    // A byte-order mark, which some editors put at the start of a UTF-8
    // file, is no part of the document either.
    static constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (text.compare(0, byteOrderMark.size(), byteOrderMark) == 0)
        text.erase(0, byteOrderMark.size());
    // Read in place: the reader's own buffer, which it would first grow from
    // nothing, is never used. The reader stops at the nesting bound before
    // it goes a level deeper, so its recursion is bounded too.
    rapidjson::InsituStringStream input(text.data());
    TextsReader reader(texts, maxNesting);
    rapidjson::Reader parser;
    readable = !parser.Parse<rapidjson::kParseInsituFlag>(input, reader).IsError() && reader.rootIsObject();
    if (!readable)
        texts.clear();
}

bool Localization::hasTexts() const { return readable; }

std::optional<std::string> Localization::findString(const std::string& key) const
{
    const auto found = texts.find(key);
    return found == texts.end() ? std::nullopt : found->second;
}

std::string Localization::getString(const std::string& key) const { return findString(key).value_or(key); }

std::string localize(const std::string& key) { return Localization::getInstance()->getString(key); }

std::string localizeOr(const std::string& key, const std::string& english)
{
    return Localization::getInstance()->findString(key).value_or(english);
}

std::string printfSignature(const std::string& format)
{
    std::string signature;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < format.size() && std::strchr("-+ #0", format[j]))
            ++j;
        if (!skipBoundedNumber(format, j))
            return "?";
        if (j < format.size() && format[j] == '.' && !skipBoundedNumber(format, ++j))
            return "?";
        std::string conversion = "%";
        while (j < format.size() && isLengthModifier(format[j]))
            conversion += format[j++];
        if (j >= format.size() || !std::strchr("diouxXeEfFgGaAcsp", format[j]))
            return "?";
        conversion += format[j];
        if (!signature.empty())
            signature += ' ';
        signature += conversion;
        i = j;
    }
    return signature;
}

namespace {

// text formatted with the arguments when its conversions are those of
// signature; none otherwise.
std::optional<std::string> formatChecked(const std::string& text, const char* signature, va_list args)
{
    if (!signature || printfSignature(text) != printfSignature(signature))
        return std::nullopt;
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, text.c_str(), copy);
    va_end(copy);
    std::string out;
    if (length > 0) {
        std::vector<char> buffer(static_cast<size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), text.c_str(), args);
        out.assign(buffer.data(), static_cast<size_t>(length));
    }
    return out;
}

} // namespace

std::string localizeFormat(const char* key, const char* signature, ...)
{
    va_list args;
    va_start(args, signature);
    std::optional<std::string> out = formatChecked(localize(key), signature, args);
    va_end(args);
    return out ? std::move(*out) : std::string(key);
}

std::optional<std::string> fillTexts(const std::string& format, const std::vector<std::string>& texts)
{
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        const char conversion = i + 1 < format.size() ? format[i + 1] : '\0';
        ++i;
        if (conversion == '%') {
            out += '%';
        } else if (conversion == 's' && next < texts.size()) {
            out += texts[next++];
        } else {
            return std::nullopt;
        }
    }
    if (next != texts.size())
        return std::nullopt;
    return out;
}

std::string localizeTextsOr(const char* key, const char* english, const std::vector<std::string>& texts)
{
    if (const std::optional<std::string> text = Localization::getInstance()->findString(key))
        if (std::optional<std::string> filled = fillTexts(*text, texts))
            return std::move(*filled);
    return fillTexts(english, texts).value_or(key);
}

std::string localizeFormatOr(const char* key, const char* english, ...)
{
    const std::optional<std::string> text = Localization::getInstance()->findString(key);
    va_list args;
    va_start(args, english);
    std::optional<std::string> out;
    if (text) {
        va_list copy;
        va_copy(copy, args);
        out = formatChecked(*text, english, copy);
        va_end(copy);
    }
    if (!out)
        out = formatChecked(english, english, args);
    va_end(args);
    return out ? std::move(*out) : std::string(key);
}
