#include "appkit/Locale.h"

#include <cctype>
#include <cstdlib>
#include <vector>

namespace appkit {

namespace {

std::vector<std::string> components(const std::string& identifier)
{
    const std::string base = identifier.substr(0, identifier.find_first_of(".@"));
    std::vector<std::string> parts;
    std::string part;
    for (char c : base) {
        if (c == '_' || c == '-') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

bool isAlpha(const std::string& text)
{
    for (char c : text) {
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return !text.empty();
}

} // namespace

std::string preferredLocaleIdentifier()
{
    // The first variable set decides, as the help says: "C" and "POSIX"
    // (with any encoding, "C.UTF-8") are how a person in another locale
    // asks a program for English, so they choose English rather than let a
    // later variable speak.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) {
            continue;
        }
        std::string identifier(value);
        identifier = identifier.substr(0, identifier.find(':'));
        identifier = identifier.substr(0, identifier.find_first_of(".@"));
        if (identifier.empty() || identifier == "C" || identifier == "POSIX") {
            return "en_US";
        }
        return identifier;
    }
    return "en_US";
}

std::string localeLanguageCode(const std::string& identifier)
{
    const std::vector<std::string> parts = components(identifier);
    return isAlpha(parts[0]) ? parts[0] : std::string();
}

std::string localeCountryCode(const std::string& identifier)
{
    const std::vector<std::string> parts = components(identifier);
    // A region is two letters or three digits; a four-letter part is a script.
    for (size_t i = 1; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        const bool letters = part.size() == 2 && isAlpha(part);
        const bool digits = part.size() == 3 && std::isdigit(static_cast<unsigned char>(part[0]));
        if (letters || digits) {
            return part;
        }
    }
    return std::string();
}

} // namespace appkit
