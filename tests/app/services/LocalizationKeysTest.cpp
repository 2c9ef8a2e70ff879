#include "LaunchLines.h"
#include "services/Localization.h"
#include "ui/scene/toolbar/ToolbarFaces.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// A key the sources use, and for LOCALIZE_FORMAT the conversions they pass.
struct KeyUse {
    std::string key;
    bool isFormat = false;
    std::string signature;
    std::string where;
    // For LOCALIZE_FORMAT_OR and LOCALIZE_OR with a literal: the English
    // text the call falls back to, which en.json must hold as it is.
    std::optional<std::string> english;
};

// The quoted text at pos after blanks, advancing pos past it; false when
// there is none (a key passed in a variable).
bool readQuoted(const std::string& source, size_t& pos, std::string& out)
{
    while (pos < source.size() && std::isspace(static_cast<unsigned char>(source[pos])))
        ++pos;
    if (pos >= source.size() || source[pos] != '"')
        return false;
    out.clear();
    for (++pos; pos < source.size() && source[pos] != '"'; ++pos) {
        if (source[pos] == '\\' && pos + 1 < source.size())
            ++pos;
        out += source[pos];
    }
    ++pos;
    return true;
}

// The same for adjacent literals the compiler joins ("a" "b").
bool readJoinedQuoted(const std::string& source, size_t& pos, std::string& out)
{
    if (!readQuoted(source, pos, out))
        return false;
    std::string more;
    for (size_t next = pos; readQuoted(source, next, more); next = pos) {
        out += more;
        pos = next;
    }
    return true;
}

// The text after a comma at pos, after blanks, advancing pos past it.
bool readArgument(const std::string& source, size_t& pos, std::string& out)
{
    while (pos < source.size() && std::isspace(static_cast<unsigned char>(source[pos])))
        ++pos;
    if (pos >= source.size() || source[pos] != ',')
        return false;
    ++pos;
    return readJoinedQuoted(source, pos, out);
}

// A quoted word of upper-case letters, digits and underscores with at least
// one underscore: the shape of every localisation key.
bool isKeyShaped(const std::string& text)
{
    if (text.empty() || !std::isupper(static_cast<unsigned char>(text[0])) || text.find('_') == std::string::npos)
        return false;
    for (const char c : text) {
        if (!(std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_'))
            return false;
    }
    return true;
}

// Whether the text before pos, back to the nearest unclosed bracket, opens a
// braced initialiser rather than a call's argument list or a statement.
bool insideBraces(const std::string& source, size_t pos)
{
    int depth = 0;
    while (pos-- > 0) {
        const char c = source[pos];
        if (c == '"') {
            while (pos > 0 && source[--pos] != '"') {
            }
        } else if (c == ')' || c == '}' || c == ']') {
            ++depth;
        } else if (c == '(' || c == '[' || c == '{') {
            if (depth == 0)
                return c == '{';
            --depth;
        } else if (c == ';' && depth == 0) {
            return false;
        }
    }
    return false;
}

char neighbour(const std::string& source, size_t pos, int step)
{
    while (pos < source.size() && std::isspace(static_cast<unsigned char>(source[pos])))
        pos += step;
    return pos < source.size() ? source[pos] : '\0';
}

// The screen prefix of a key: its first word ("SETTINGS" of
// "SETTINGS_DATA_LOG_TITLE").
std::string screenPrefix(const std::string& key) { return key.substr(0, key.find('_')); }

// Keys the sources keep in tables and look up later: key-shaped literals that
// stand as elements of a braced initialiser, such as
// {3, "CHANNEL_GUIDE_POPOVER_B", ...} or {"SPECTRUM_WAVE_NONE", ...}, and
// start with one of the screen prefixes the localisation files use. Literals
// passed to calls or assigned (database table names) are not keys, nor are
// table entries of other prefixes (environment variable names).
std::vector<KeyUse> scanTableKeys(const std::string& source, const std::string& where,
                                  const std::set<std::string>& prefixes)
{
    std::vector<KeyUse> uses;
    for (size_t open = source.find('"'); open != std::string::npos;) {
        const size_t close = source.find('"', open + 1);
        if (close == std::string::npos)
            break;
        const std::string text = source.substr(open + 1, close - open - 1);
        const char before = open > 0 ? neighbour(source, open - 1, -1) : '\0';
        const char after = neighbour(source, close + 1, 1);
        if (isKeyShaped(text) && prefixes.count(screenPrefix(text)) && (before == '{' || before == ',') &&
            (after == ',' || after == '}') && insideBraces(source, open))
            uses.push_back({text, false, "", where, std::nullopt});
        open = source.find('"', close + 1);
    }
    return uses;
}

// The macros that take a key, and what follows it.
enum class KeyMacro { plain, format, formatOrEnglish, plainOrEnglish };

struct KeyMacroSpelling {
    KeyMacro macro;
    const char* spelling;
};

constexpr KeyMacroSpelling keyMacros[] = {
    {KeyMacro::plain, "LOCALIZE("},
    {KeyMacro::format, "LOCALIZE_FORMAT("},
    {KeyMacro::formatOrEnglish, "LOCALIZE_FORMAT_OR("},
    {KeyMacro::plainOrEnglish, "LOCALIZE_OR("},
};

std::vector<KeyUse> scanKeys(const std::string& source, const std::string& where)
{
    std::vector<KeyUse> uses;
    for (const auto& [kind, macro] : keyMacros) {
        const std::string spelling = macro;
        for (size_t at = source.find(spelling); at != std::string::npos; at = source.find(spelling, at + 1)) {
            const bool wordStart =
                at == 0 || !(std::isalnum(static_cast<unsigned char>(source[at - 1])) || source[at - 1] == '_');
            size_t pos = at + spelling.size();
            KeyUse use{"", kind == KeyMacro::format || kind == KeyMacro::formatOrEnglish, "", where, std::nullopt};
            if (!wordStart || !readQuoted(source, pos, use.key))
                continue;
            std::string argument;
            switch (kind) {
            case KeyMacro::plain:
                break;
            case KeyMacro::format:
                if (!readArgument(source, pos, use.signature))
                    continue;
                break;
            case KeyMacro::formatOrEnglish:
            case KeyMacro::plainOrEnglish:
                // An English text held in a variable leaves only the key to check.
                if (readArgument(source, pos, argument))
                    use.english = argument;
                use.isFormat = use.english && kind == KeyMacro::formatOrEnglish;
                use.signature = use.english.value_or("");
                break;
            }
            uses.push_back(use);
        }
    }
    return uses;
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::map<std::string, std::string> loadTexts(const std::string& name)
{
    const std::string text = readFile(std::filesystem::path(KITE_SOURCE_DIR) / "res/localization" / name);
    rapidjson::Document document;
    document.Parse(text.c_str(), text.size());
    std::map<std::string, std::string> texts;
    EXPECT_FALSE(document.HasParseError()) << name;
    EXPECT_TRUE(document.IsObject()) << name;
    if (document.HasParseError() || !document.IsObject())
        return texts;
    for (rapidjson::SizeType i = 0; i < document.MemberCount(); ++i) {
        const auto m = document.MemberBegin() + i;
        const std::string key = m->name.GetString();
        EXPECT_TRUE(m->value.IsString()) << name << ": " << key;
        EXPECT_FALSE(texts.count(key)) << name << " repeats " << key;
        if (m->value.IsString())
            texts.emplace(key, m->value.GetString());
    }
    return texts;
}

// The launch's lines are written once, in their table: en.json holds each
// English text as it stands there (the log's line and the screen's when the
// file is damaged), jp.json a translation taking the same texts, and each
// argument is a text.
TEST(LocalizationKeys, TheLaunchLinesAreTheEnglishFilesTexts)
{
    const auto english = loadTexts("en.json");
    const auto japanese = loadTexts("jp.json");
    std::set<std::string> keys;
    for (const LaunchLine* line : launch_lines::all) {
        SCOPED_TRACE(line->key);
        EXPECT_TRUE(keys.insert(line->key).second) << "listed twice";
        const std::string signature = printfSignature(line->english);
        const size_t texts = signature.empty() ? 0 : (signature.size() + 1) / 3;
        EXPECT_EQ(fillTexts(line->english, std::vector<std::string>(texts, "x")).has_value(), true)
            << "takes other arguments than texts: " << signature;
        const auto inEnglish = english.find(line->key);
        ASSERT_NE(inEnglish, english.end()) << "missing from en.json";
        EXPECT_EQ(inEnglish->second, line->english) << "en.json holds other words";
        const auto inJapanese = japanese.find(line->key);
        ASSERT_NE(inJapanese, japanese.end()) << "missing from jp.json";
        EXPECT_EQ(printfSignature(inJapanese->second), signature);
    }
}

// The toolbar's English texts, which it shows when the localisation file
// is missing or damaged, are those en.json holds; jp.json translates each.
TEST(LocalizationKeys, TheToolbarTitlesAreTheEnglishFilesTexts)
{
    const auto english = loadTexts("en.json");
    const auto japanese = loadTexts("jp.json");
    for (const ToolbarTitle& title : toolbarTitles) {
        SCOPED_TRACE(title.key);
        const auto inEnglish = english.find(title.key);
        ASSERT_NE(inEnglish, english.end()) << "missing from en.json";
        EXPECT_EQ(inEnglish->second, title.english) << "en.json holds other words";
        EXPECT_NE(japanese.find(title.key), japanese.end()) << "missing from jp.json";
    }
}

TEST(LocalizationKeys, TableScannerFindsInitialiserElementsOnly)
{
    const auto uses =
        scanTableKeys(R"(
        const Plan plans[] = {{3, "CHANNEL_A_KEY", kList, {1, 14}}, {"LAST_KEY"}};
        const char* names[] = {"FIRST_KEY",
                               "SECOND_KEY"};
        getenv("CALL_KEY"); const char* table = "ASSIGNED_KEY"; call(a, "ARGUMENT_KEY", b);
        const Folder folders[] = {{"XDG_CONFIG_HOME", "config"}};
        Row row{"lower_case", "NOUNDERSCORE", "SUM_KEY" + suffix, LOCALIZE("MACRO_KEY")};)",
                      "x", {"CHANNEL", "LAST", "FIRST", "SECOND", "CALL", "ASSIGNED", "ARGUMENT", "SUM", "MACRO"});
    std::vector<std::string> keys;
    for (const KeyUse& use : uses)
        keys.push_back(use.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"CHANNEL_A_KEY", "LAST_KEY", "FIRST_KEY", "SECOND_KEY"}));
}

TEST(LocalizationKeys, ScannerFindsBothForms)
{
    const auto uses = scanKeys(R"(label(LOCALIZE("A_TITLE")); LOCALIZE_FORMAT("B_MSG", "%d %s", n, s);
        LOCALIZE_FORMAT_OR("C_MSG", "The %s "
                                    "of %d", s, n); LOCALIZE_OR("D_MSG", held); LOCALIZE_OR("E_MSG", "Plain"))",
                               "x");
    ASSERT_EQ(uses.size(), 5u);
    EXPECT_EQ(uses[0].key, "A_TITLE");
    EXPECT_FALSE(uses[0].isFormat);
    EXPECT_EQ(uses[1].key, "B_MSG");
    EXPECT_EQ(uses[1].signature, "%d %s");
    EXPECT_EQ(uses[2].key, "C_MSG");
    EXPECT_TRUE(uses[2].isFormat);
    EXPECT_EQ(uses[2].english, "The %s of %d");
    EXPECT_EQ(uses[3].key, "D_MSG");
    EXPECT_EQ(uses[3].english, std::nullopt);
    EXPECT_EQ(uses[4].key, "E_MSG");
    EXPECT_FALSE(uses[4].isFormat);
    EXPECT_EQ(uses[4].english, "Plain");
}

// Every key of the sources, passed to the macros or kept in tables, is in
// both files; a format key's texts take the conversions the call passes; the
// two files hold the same keys with the same conversions, and no text is
// empty (an empty label or button title would look like a drawing fault).
TEST(LocalizationKeys, FilesCoverTheSources)
{
    const auto english = loadTexts("en.json");
    const auto japanese = loadTexts("jp.json");

    std::set<std::string> prefixes;
    for (const auto& [key, text] : english)
        prefixes.insert(screenPrefix(key));
    std::vector<KeyUse> uses;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::filesystem::path(KITE_SOURCE_DIR) / "app")) {
        const auto extension = entry.path().extension();
        if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h")) {
            const std::string source = readFile(entry.path());
            for (auto found : {scanKeys(source, entry.path().filename().string()),
                               scanTableKeys(source, entry.path().filename().string(), prefixes)})
                uses.insert(uses.end(), found.begin(), found.end());
        }
    }
    for (const KeyUse& use : uses) {
        for (const auto* texts : {&english, &japanese}) {
            const char* file = texts == &english ? "en.json" : "jp.json";
            const auto it = texts->find(use.key);
            if (it == texts->end()) {
                ADD_FAILURE() << use.key << " (" << use.where << ") is missing from " << file;
                continue;
            }
            if (use.isFormat) {
                EXPECT_EQ(printfSignature(it->second), printfSignature(use.signature))
                    << use.key << " in " << file << " does not take " << use.signature;
            }
            if (use.english && texts == &english) {
                EXPECT_EQ(it->second, *use.english) << use.key << " (" << use.where << ") falls back to other words";
            }
        }
    }

    for (const auto* texts : {&english, &japanese}) {
        for (const auto& [key, text] : *texts)
            EXPECT_FALSE(text.empty()) << key << " has an empty text in "
                                       << (texts == &english ? "en.json" : "jp.json");
    }
    for (const auto& [key, text] : english) {
        const auto other = japanese.find(key);
        if (other == japanese.end()) {
            ADD_FAILURE() << key << " is in en.json only";
            continue;
        }
        EXPECT_NE(printfSignature(text), "?") << key;
        EXPECT_EQ(printfSignature(text), printfSignature(other->second)) << key;
    }
    for (const auto& [key, text] : japanese)
        EXPECT_TRUE(english.count(key)) << key << " is in jp.json only";
}

} // namespace
