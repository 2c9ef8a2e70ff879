#pragma once

#include "base/LanguageCodes.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

// The texts of one localisation file: a JSON object whose member names are
// the upper-case keys and whose values are the UTF-8 texts.
class Localization {
public:
    // The singleton, loaded on the first call for the language set with
    // setLanguage (English until then). Made on the main thread; lookups
    // only read, so other threads may call them afterwards.
    static Localization* getInstance();
    // The language the singleton loads; start-up passes the application's
    // current language before the first lookup. Ignored once loaded.
    static void setLanguage(kite::Language language);
    // Loads the language's texts in place of those loaded, on the main
    // thread while no other thread looks a text up: a check that lays the
    // menus out in both languages in one process.
    static void reload(kite::Language language);

    // "localization/jp.json" for Japanese, "localization/en.json" otherwise.
    static const char* fileNameFor(kite::Language language);

    // Reads the language's file through the file search paths. A missing,
    // empty or malformed file leaves no texts, so every lookup gives its key;
    // so does one nested deeper than maxNesting, which a file of texts never
    // is (the reading stops there, so no depth can exhaust the stack).
    explicit Localization(kite::Language language);
    static constexpr int maxNesting = 16;
    Localization(const Localization&) = delete;
    Localization& operator=(const Localization&) = delete;

    // Whether the file read as a JSON object of texts: false for a missing,
    // empty, cut or malformed one.
    bool hasTexts() const;

    // The text of the first member named key; the key itself when there is
    // none or its value is not a string.
    std::string getString(const std::string& key) const;
    // The same, with none in place of the key.
    std::optional<std::string> findString(const std::string& key) const;

private:
    bool readable = false;
    // The first member of each name: its text, or none when that member's
    // value is not a string.
    std::map<std::string, std::optional<std::string>, std::less<>> texts;
};

// The text of key in the user's language, or the key itself.
std::string localize(const std::string& key);

// A user-visible text by its key. Never pass the result to printf as its
// format: use LOCALIZE_FORMAT, which checks the text's placeholders.
#define LOCALIZE(key) localize(key)

// The localised text of key used as a printf format. signature lists the
// conversions the call passes ("%d %s"); the text's own conversions must be
// the same kinds in the same order, else the arguments are not formatted
// into it and the key is returned instead. The localisation test checks
// every LOCALIZE_FORMAT key of the sources against both files.
std::string localizeFormat(const char* key, const char* signature, ...) __attribute__((format(printf, 2, 3)));
#define LOCALIZE_FORMAT(key, signature, ...) localizeFormat(key, signature, __VA_ARGS__)

// For a line that must read whatever the localisation file holds (the
// launch's own, which say what is wrong with the resources themselves): the
// localised text of key formatted as LOCALIZE_FORMAT does when the file
// holds it and it takes english's conversions, else english, the text
// en.json holds for key, formatted. The localisation test checks that
// en.json holds each such text as the sources write it.
std::string localizeFormatOr(const char* key, const char* english, ...) __attribute__((format(printf, 2, 3)));
#define LOCALIZE_FORMAT_OR(key, english, ...) localizeFormatOr(key, english, __VA_ARGS__)
// The same for a text without arguments: the localised text of key, else
// english.
std::string localizeOr(const std::string& key, const std::string& english);
#define LOCALIZE_OR(key, english) localizeOr(key, english)

// For lines kept in tables whose arguments are all texts (the launch's
// own): the localised text of key when the file holds it with as many
// plain "%s" as there are texts, else english, each "%s" taking the next
// text ("%%" is a percent sign). The key itself when english does not fit
// the texts either.
std::string localizeTextsOr(const char* key, const char* english, const std::vector<std::string>& texts);
// english so filled; none when its conversions are not as many plain "%s"
// as there are texts.
std::optional<std::string> fillTexts(const std::string& format, const std::vector<std::string>& texts);

// The largest width or precision a placeholder may give.
inline constexpr int maxPlaceholderWidth = 100;

// The conversions of a printf format in order, each written "%" plus its
// conversion letter with any length modifier ("%d", "%ld", "%s"), joined by
// blanks; "%%" is not a conversion. "" when the format has none; "?" for a
// conversion this check does not accept ("%n", "%*d", "%1$d", a lone "%", a
// width or precision above maxPlaceholderWidth such as "%.999999999f").
std::string printfSignature(const std::string& format);
