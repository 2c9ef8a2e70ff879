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

Font Font::systemFont(double size)
{
    return Font(kSystemFontName, size);
}

} // namespace appkit
