#include "renderer/Texture2D.h"

namespace kite {

namespace {
backend::PixelFormat defaultAlphaPixelFormat = backend::PixelFormat::RGBA8888;
}

backend::PixelFormat Texture2D::getDefaultAlphaPixelFormat()
{
    return defaultAlphaPixelFormat;
}

void Texture2D::setDefaultAlphaPixelFormat(backend::PixelFormat format)
{
    defaultAlphaPixelFormat = format;
}

} // namespace kite
