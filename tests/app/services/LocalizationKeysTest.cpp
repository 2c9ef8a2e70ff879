#include "services/Localization.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace {

// A key the sources use, and for LOCALIZE_FORMAT the conversions they pass.
struct KeyUse {
    std::string key;
    bool isFormat = false;
    std::string signature;
    std::string where;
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

std::vector<KeyUse> scanKeys(const std::string& source, const std::string& where)
{
    std::vector<KeyUse> uses;
    for (const bool isFormat : {false, true}) {
        const std::string macro = isFormat ? "LOCALIZE_FORMAT(" : "LOCALIZE(";
        for (size_t at = source.find(macro); at != std::string::npos; at = source.find(macro, at + 1)) {
            const bool wordStart = at == 0 || !(std::isalnum(static_cast<unsigned char>(source[at - 1])) ||
                                                source[at - 1] == '_');
            size_t pos = at + macro.size();
            KeyUse use{"", isFormat, "", where};
            if (!wordStart || !readQuoted(source, pos, use.key))
                continue;
            if (isFormat) {
                while (pos < source.size() && std::isspace(static_cast<unsigned char>(source[pos])))
                    ++pos;
                if (pos >= source.size() || source[pos] != ',')
                    continue;
                ++pos;
                if (!readQuoted(source, pos, use.signature))
                    continue;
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
    for (auto m = document.MemberBegin(); m != document.MemberEnd(); ++m) {
        const std::string key = m->name.GetString();
        EXPECT_TRUE(m->value.IsString()) << name << ": " << key;
        EXPECT_FALSE(texts.count(key)) << name << " repeats " << key;
        if (m->value.IsString())
            texts.emplace(key, m->value.GetString());
    }
    return texts;
}

TEST(LocalizationKeys, ScannerFindsBothForms)
{
    const auto uses = scanKeys(R"(label(LOCALIZE("A_TITLE")); LOCALIZE_FORMAT("B_MSG", "%d %s", n, s);)", "x");
    ASSERT_EQ(uses.size(), 2u);
    EXPECT_EQ(uses[0].key, "A_TITLE");
    EXPECT_FALSE(uses[0].isFormat);
    EXPECT_EQ(uses[1].key, "B_MSG");
    EXPECT_EQ(uses[1].signature, "%d %s");
}

// Every key of the sources is in both files; a format key's texts take the
// conversions the call passes; the two files hold the same keys with the
// same conversions.
TEST(LocalizationKeys, FilesCoverTheSources)
{
    const auto english = loadTexts("en.json");
    const auto japanese = loadTexts("jp.json");

    std::vector<KeyUse> uses;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(KITE_SOURCE_DIR) / "app")) {
        const auto extension = entry.path().extension();
        if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h")) {
            auto found = scanKeys(readFile(entry.path()), entry.path().filename().string());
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
        }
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
