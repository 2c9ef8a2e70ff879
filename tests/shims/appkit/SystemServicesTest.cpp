/*
 * Checks how the library picks a locale identifier from the environment, splits identifiers into
 * language and country, decides which URLs may be opened, and reports facts about the machine. The
 * locale test works on the real process environment, so a guard object clears four variables
 * before each row of its table and puts them back after it. The identifier and URL tests take
 * their input as arguments and need no such guard.
 */
#include "appkit/Locale.h"
#include "appkit/SystemInfo.h"
#include "appkit/Workspace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Sets the locale variables for one test and restores them after.
class LocaleEnvironment {
public:
    LocaleEnvironment()
    {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            // The value is copied into a string before unsetenv, which may invalidate the pointer
            // from getenv. nullopt keeps an unset variable distinct from one set to an empty
            // string.
            _saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
    }
    ~LocaleEnvironment()
    {
        for (const auto& [name, value] : _saved) {
            if (value) {
                // The 1 asks setenv to overwrite, since a test may have left its own value under
                // the same name.
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }

private:
    static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::pair<std::string, std::optional<std::string>>> _saved;
};

// The first of LANGUAGE, LC_ALL, LC_MESSAGES and LANG that is set chooses,
// and C or POSIX there (the usual way to ask for English in a Japanese
// locale) is English, never a pass to the next variable.
TEST(SystemServicesTest, TheFirstLocaleVariableSetChoosesTheLanguage)
{
    struct Case {
        const char* language; // nullptr: unset
        const char* all;
        const char* messages;
        const char* lang;
        const char* identifier;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, "en_US"},
        {nullptr, nullptr, nullptr, "ja_JP.UTF-8", "ja_JP"},
        {nullptr, "C", nullptr, "ja_JP.UTF-8", "en_US"},
        {nullptr, "C.UTF-8", nullptr, "ja_JP.UTF-8", "en_US"},
        {"C", nullptr, nullptr, "ja_JP.UTF-8", "en_US"},
        {nullptr, nullptr, "POSIX", "ja_JP.UTF-8", "en_US"},
        {nullptr, nullptr, nullptr, "C", "en_US"},
        {nullptr, "ja_JP.UTF-8", "C", "C", "ja_JP"},
        {"", "", "", "ja_JP.eucJP", "ja_JP"}, // empty is unset
        {nullptr, nullptr, "fr_CA.UTF-8@euro", "ja_JP.UTF-8", "fr_CA"},
        {"de_AT:en", "C", "fr_CA", "ja_JP", "de_AT"},
        {"ja:en", "C", nullptr, nullptr, "ja"},
    };
    const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    for (const Case& c : cases) {
        // Built inside the loop, so each row starts with all four variables unset and nothing
        // carries over from the row before.
        LocaleEnvironment environment;
        const char* values[] = {c.language, c.all, c.messages, c.lang};
        std::string shown;
        for (size_t i = 0; i < 4; ++i) {
            // A null entry leaves the variable unset, while "" really sets it to an empty value,
            // so the table can test both.
            if (values[i] != nullptr) {
                setenv(names[i], values[i], 1);
                shown += std::string(names[i]) + "=" + values[i] + " ";
            }
        }
        EXPECT_EQ(appkit::preferredLocaleIdentifier(), c.identifier) << shown;
    }
}

TEST(SystemServicesTest, LocaleIdentifierParts)
{
    struct Case {
        const char* identifier;
        const char* language;
        const char* country;
    };
    // Both separators are accepted, the script part of zh-Hans-CN is passed over, a country may be
    // digits as in es-419, and a part that is absent comes back empty.
    const Case cases[] = {
        {"en-US", "en", "US"},   {"zh-Hans-CN", "zh", "CN"}, {"ja_JP.UTF-8", "ja", "JP"},
        {"es-419", "es", "419"}, {"de", "de", ""},           {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(appkit::localeLanguageCode(c.identifier), c.language) << c.identifier;
        EXPECT_EQ(appkit::localeCountryCode(c.identifier), c.country) << c.identifier;
    }
}

TEST(SystemServicesTest, OnlyWebAndMailURLsAreOpened)
{
    EXPECT_TRUE(appkit::isOpenableURL("https://example.com/a?b=c"));
    EXPECT_TRUE(appkit::isOpenableURL("HTTP://example.com"));
    EXPECT_TRUE(appkit::isOpenableURL("mailto:support@example.com"));
    // Besides other schemes, the refused strings include an option-like word, a scheme name with
    // no colon, an empty string, and an https address followed by a line break.
    for (const char* url :
         {"file:///etc/passwd", "javascript:alert(1)", "-e", "https", "", "ftp://x", "https://example.com/\n--help"}) {
        EXPECT_FALSE(appkit::isOpenableURL(url)) << url;
        // openURL has to refuse by itself, without relying on the caller to have asked
        // isOpenableURL first.
        EXPECT_FALSE(appkit::openURL(url)) << url;
    }
}

TEST(SystemServicesTest, SystemFacts)
{
    const appkit::OperatingSystemVersion version = appkit::operatingSystemVersion();
    // The real values depend on the machine running the test, so only their presence is checked.
    EXPECT_GT(version.major, 0);
    EXPECT_FALSE(appkit::machineModel().empty());
}

} // namespace
