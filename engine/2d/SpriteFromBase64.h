#pragma once

#include <string>

namespace kite {
class Sprite;
}

namespace kite::utils {

// A sprite on the image that the standard base64 text encodes, for the
// small images built into the program. The texture is found in, or added
// to, the director's texture cache under key. Null when the text is not an
// image.
Sprite* createSpriteFromBase64(const std::string& base64, const std::string& key);

// The same on a texture of its own, the texture cache untouched.
Sprite* createSpriteFromBase64Uncached(const std::string& base64);

} // namespace kite::utils
