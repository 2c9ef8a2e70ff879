#pragma once

namespace kite {

class FontFreeType {
public:
    // Shuts the TrueType font engine down and drops its cached font files.
    static void shutdownFreeType();
};

} // namespace kite
