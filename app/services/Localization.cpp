#include "services/Localization.h"

#include "platform/FileUtils.h"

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

bool isLengthModifier(char c)
{
    return std::strchr("hlLqjzt", c) != nullptr;
}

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

Localization* Localization::getInstance()
{
    return loadedTexts().load();
}

void Localization::reload(kite::Language language)
{
    chosenLanguage = language;
    delete loadedTexts().exchange(new Localization(language));
}

void Localization::setLanguage(kite::Language language)
{
    chosenLanguage = language;
}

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
    document.Parse(text.c_str(), text.size());
}

bool Localization::hasTexts() const
{
    return !document.HasParseError() && document.IsObject();
}

std::string Localization::getString(const std::string& key) const
{
    if (!hasTexts())
        return key;
    for (auto member = document.MemberBegin(); member != document.MemberEnd(); ++member) {
        const auto& name = member->name;
        if (name.GetStringLength() == key.size() && std::memcmp(name.GetString(), key.data(), key.size()) == 0) {
            if (!member->value.IsString())
                return key;
            return std::string(member->value.GetString(), member->value.GetStringLength());
        }
    }
    return key;
}

std::string localize(const std::string& key)
{
    return Localization::getInstance()->getString(key);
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

std::string localizeFormat(const char* key, const char* signature, ...)
{
    const std::string text = localize(key);
    if (!signature || printfSignature(text) != printfSignature(signature))
        return key;
    va_list args;
    va_start(args, signature);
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
    va_end(args);
    return out;
}
