#include "renderer/Image.h"

namespace kite {

namespace {
bool pvrV2PremultipliedAlpha = false;
}

void Image::setPVRv2PremultipliedAlpha(bool premultiplied)
{
    pvrV2PremultipliedAlpha = premultiplied;
}

bool Image::isPVRv2PremultipliedAlpha()
{
    return pvrV2PremultipliedAlpha;
}

} // namespace kite
