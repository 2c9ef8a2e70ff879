#pragma once

namespace kite {

class FontAtlasCache {
public:
    // Releases every cached font atlas.
    static void purgeCachedData();
};

} // namespace kite
