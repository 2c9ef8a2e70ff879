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
            _saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
    }
    ~LocaleEnvironment()
    {
        for (const auto& [name, value] : _saved) {
            if (value) {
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

TEST(SystemServicesTest, PreferredLocaleFollowsTheVariablesInOrder)
{
    LocaleEnvironment environment;
    EXPECT_EQ(appkit::preferredLocaleIdentifier(), "en_US");
    setenv("LANG", "ja_JP.UTF-8", 1);
    EXPECT_EQ(appkit::preferredLocaleIdentifier(), "ja_JP");
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(appkit::preferredLocaleIdentifier(), "ja_JP") << "C names no language";
    setenv("LC_MESSAGES", "fr_CA.UTF-8@euro", 1);
    EXPECT_EQ(appkit::preferredLocaleIdentifier(), "fr_CA");
    setenv("LANGUAGE", "de_AT:en", 1);
    EXPECT_EQ(appkit::preferredLocaleIdentifier(), "de_AT");
}

TEST(SystemServicesTest, LocaleIdentifierParts)
{
    struct Case {
        const char* identifier;
        const char* language;
        const char* country;
    };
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
    for (const char* url :
         {"file:///etc/passwd", "javascript:alert(1)", "-e", "https", "", "ftp://x", "https://example.com/\n--help"}) {
        EXPECT_FALSE(appkit::isOpenableURL(url)) << url;
        EXPECT_FALSE(appkit::openURL(url)) << url;
    }
}

TEST(SystemServicesTest, SystemFacts)
{
    const appkit::OperatingSystemVersion version = appkit::operatingSystemVersion();
    EXPECT_GT(version.major, 0);
    EXPECT_FALSE(appkit::machineModel().empty());
}

} // namespace
