#pragma once

namespace kite {

class FontFNT {
public:
    // Forgets every cached bitmap-font configuration.
    static void purgeCachedData();
};

} // namespace kite
