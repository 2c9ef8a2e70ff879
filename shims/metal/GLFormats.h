#pragma once

// The one place where the shim's Metal-numbered formats meet OpenGL.

#include "metal/PixelFormat.h"

#include "metal/GL.h"

namespace mtl {

struct GLFormat {
    GLenum internalFormat = 0; // for glTextureStorage2D
    GLenum format = 0;         // for uploads and read-back, in Metal's byte order
    GLenum type = 0;
};

// {0, 0, 0} for a format OpenGL cannot hold.
GLFormat glFormatFor(PixelFormat format);

} // namespace mtl
