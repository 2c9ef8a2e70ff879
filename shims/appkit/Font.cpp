#include "appkit/Font.h"

#include "appkit/TextFonts.h"

namespace appkit {

namespace {

// The family fontconfig resolves an unnamed sans-serif request to; the
// text-to-bitmap lookup falls back to it for unknown names as well.
constexpr const char* kSystemFontName = "sans-serif";

} // namespace

std::optional<Font> Font::named(const std::string& name, double size)
{
    if (!isFontFamilyInstalled(name)) {
        return std::nullopt;
    }
    return Font(name, size);
}

std::string Font::familyOf(const std::string& fontName)
{
    std::string name = fontName.substr(fontName.find_last_of('/') + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

Font Font::systemFont(double size)
{
    return Font(kSystemFontName, size);
}

} // namespace appkit
