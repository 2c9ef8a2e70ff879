#pragma once

#include <string>

namespace appkit {

// The user's first preferred locale, from the first of LANGUAGE (its first
// entry), LC_ALL, LC_MESSAGES and LANG that is set; "en_US" when none is or
// that one is "C" or "POSIX". Encoding and modifier are dropped: "ja_JP.UTF-8"
// gives "ja_JP".
std::string preferredLocaleIdentifier();

// The language and region parts of a locale identifier, separated by "_" or
// "-"; a script part ("zh-Hans-CN") is skipped. Empty when absent.
std::string localeLanguageCode(const std::string& identifier);
std::string localeCountryCode(const std::string& identifier);

} // namespace appkit
