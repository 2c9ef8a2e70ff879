#pragma once

#include "2d/Layer.h"
#include "renderer/BlendFunc.h"
#include "renderer/CustomCommand.h"
#include "renderer/backend/Types.h"

namespace kite {

// A layer that paints a circular gradient in its fragment shader: the start
// colour out to expand x radius from the centre, then a blend to the end
// colour at the radius, nothing beyond. The node's colour and opacity play
// no part; values reach the shader at the next draw.
class LayerRadialGradient : public Layer {
public:
    // Opaque black, radius 0, over the window.
    static LayerRadialGradient* create();
    static LayerRadialGradient* create(const Color4B& startColor, const Color4B& endColor, float radius,
                                       const Vec2& center, float expand);

    bool initWithColor(const Color4B& startColor, const Color4B& endColor, float radius, const Vec2& center,
                       float expand);

    void setContentSize(const Size& size) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    void setStartColor(const Color4B& color);
    // Opaque.
    void setStartColor(const Color3B& color);
    const Color4B& getStartColor() const { return _startColor; }
    Color3B getStartColor3B() const { return Color3B(_startColor.r, _startColor.g, _startColor.b); }
    void setEndColor(const Color4B& color);
    void setEndColor(const Color3B& color);
    const Color4B& getEndColor() const { return _endColor; }
    Color3B getEndColor3B() const { return Color3B(_endColor.r, _endColor.g, _endColor.b); }
    void setStartOpacity(uint8_t opacity);
    uint8_t getStartOpacity() const { return _startColor.a; }
    void setEndOpacity(uint8_t opacity);
    uint8_t getEndOpacity() const { return _endColor.a; }
    void setCenter(const Vec2& center) { _center = center; }
    const Vec2& getCenter() const { return _center; }
    void setRadius(float radius) { _radius = radius; }
    float getRadius() const { return _radius; }
    void setExpand(float expand) { _expand = expand; }
    float getExpand() const { return _expand; }
    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }

protected:
    friend class Node;

    LayerRadialGradient();
    ~LayerRadialGradient() override = default;

private:
    static Color4F toFloats(const Color4B& color);

    Color4B _startColor{0, 0, 0, 255};
    Color4F _startColorRender{0, 0, 0, 1};
    Color4B _endColor{0, 0, 0, 255};
    Color4F _endColorRender{0, 0, 0, 1};
    Vec2 _vertices[4];
    Vec2 _center;
    float _radius = 0.0f;
    float _expand = 0.0f;
    CustomCommand _customCommand;
    BlendFunc _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    backend::UniformLocation _mvpMatrixLocation;
    backend::UniformLocation _startColorLocation;
    backend::UniformLocation _endColorLocation;
    backend::UniformLocation _centerLocation;
    backend::UniformLocation _radiusLocation;
    backend::UniformLocation _expandLocation;
};

} // namespace kite
