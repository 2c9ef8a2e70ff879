#pragma once

#include "renderer/BlendFunc.h"

namespace kite {

class Texture2D;

// A drawable whose blending callers may choose.
class BlendProtocol {
public:
    virtual void setBlendFunc(const BlendFunc& blendFunc) = 0;
    virtual const BlendFunc& getBlendFunc() const = 0;

protected:
    ~BlendProtocol() = default;
};

// A blending drawable that shows a texture.
class TextureProtocol : public BlendProtocol {
public:
    virtual Texture2D* getTexture() const = 0;
    virtual void setTexture(Texture2D* texture) = 0;

protected:
    ~TextureProtocol() = default;
};

} // namespace kite
