/*
 * Turns the flat rectangle of LayerColor into a gradient by giving each corner its own colour,
 * which the GPU blends across the two triangles. The setters store a value and call updateColor,
 * which reworks the four vertex colours from the displayed colour and opacity, the end colour,
 * both end opacities and the vector. Drawing stays with the base class, whose draw uploads the
 * finished colours.
 */
#include "2d/LayerGradient.h"

#include "base/StringUtils.h"

#include <cmath>

namespace kite {

namespace {

const Vec2 kDownwards(0.0f, -1.0f);
const Color4B kOpaqueBlack(0, 0, 0, 255);

} // namespace

LayerGradient* LayerGradient::create()
{
    return create(kOpaqueBlack, kOpaqueBlack, kDownwards);
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end)
{
    return create(start, end, kDownwards);
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end, const Vec2& vector)
{
    auto* layer = new (std::nothrow) LayerGradient;
    if (!layer) {
        return nullptr;
    }
    layer->initWithColor(start, end, vector);
    layer->autorelease();
    return layer;
}

bool LayerGradient::init()
{
    return initWithColor(kOpaqueBlack, kOpaqueBlack, kDownwards);
}

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end)
{
    return initWithColor(start, end, kDownwards);
}

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end, const Vec2& vector)
{
    // The fields come first because the base initWithColor calls updateColor, which reads them.
    // The base gets alpha 255, not start.a, since the node's opacity scales both ends and the
    // start alpha would otherwise count twice.
    _endColor = Color3B(end.r, end.g, end.b);
    _endOpacity = end.a;
    _startOpacity = start.a;
    _alongVector = vector;
    _compressedInterpolation = true;
    return LayerColor::initWithColor(Color4B(start.r, start.g, start.b, 255));
}

std::string LayerGradient::getDescription() const
{
    return StringUtils::format("<LayerGradient | Tag = %d>", getTag());
}

void LayerGradient::setEndColor(const Color3B& color)
{
    _endColor = color;
    updateColor();
}

void LayerGradient::setStartOpacity(uint8_t opacity)
{
    _startOpacity = opacity;
    updateColor();
}

void LayerGradient::setEndOpacity(uint8_t opacity)
{
    _endOpacity = opacity;
    updateColor();
}

void LayerGradient::setVector(const Vec2& vector)
{
    _alongVector = vector;
    updateColor();
}

void LayerGradient::setCompressedInterpolation(bool compressed)
{
    _compressedInterpolation = compressed;
    updateColor();
}

void LayerGradient::updateColor()
{
    LayerColor::updateColor();
    const float length = _alongVector.length();
    // A zero vector has no direction: the corners keep the flat colour the base just wrote, and
    // the division below is avoided.
    if (length == 0.0f) {
        return;
    }
    Vec2 u = _alongVector * (1.0f / length);
    if (_compressedInterpolation) {
        // Makes |x| + |y| equal to the square root of 2, so that t runs from 0 to 1. Downwards,
        // (0, -1) becomes (0, -1.414), which gives 0 at the bottom corners and 1 at the top;
        // unstretched they would get about 0.15 and 0.85.
        u = u * (std::sqrt(2.0f) / (std::fabs(u.x) + std::fabs(u.y)));
    }
    const float opacity = getDisplayedOpacity() / 255.0f;
    const Color3B& start = getDisplayedColor();
    const Color4F s(start.r / 255.0f, start.g / 255.0f, start.b / 255.0f, _startOpacity * opacity / 255.0f);
    const Color4F e(_endColor.r / 255.0f, _endColor.g / 255.0f, _endColor.b / 255.0f, _endOpacity * opacity / 255.0f);
    constexpr float c = 1.4142135f;
    constexpr float twoC = 2.828427f;
    // Corners 0 (0, 0), 1 (w, 0), 2 (0, h), 3 (w, h): how far each lies
    // towards the start colour.
    const float t[4] = {(c + u.x + u.y) / twoC, (c - u.x + u.y) / twoC, (c + u.x - u.y) / twoC, (c - u.x - u.y) / twoC};
    for (int i = 0; i < 4; ++i) {
        _vertexData[i].color = Color4F(e.r + (s.r - e.r) * t[i], e.g + (s.g - e.g) * t[i], e.b + (s.b - e.b) * t[i],
                                       e.a + (s.a - e.a) * t[i]);
    }
}

} // namespace kite
