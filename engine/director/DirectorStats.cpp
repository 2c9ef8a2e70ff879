// The director's frame statistics: frames per second with the smoothed
// frame time, draw calls and vertices of the last frame, drawn as three
// atlas labels from the built-in glyph image in the bottom-left corner.
#include "base/Director.h"

#include "2d/LabelAtlas.h"
#include "base/RefHolding.h"
#include "base/StatsGlyphImage.h"
#include "platform/FileUtils.h"
#include "renderer/Image.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

#include <cstdio>
#include <new>
#include <string>

namespace kite {

namespace {

constexpr const char* kGlyphTextureKey = "/kite_fps_images";
constexpr int kCellWidth = 12;
constexpr int kCellHeight = 32;
constexpr int kFirstCharacter = 46;
constexpr float kRefreshSeconds = 0.5f;
constexpr float kLineHeight = 22.0f;
// Fits the longest counter text exactly: nine characters of label, twenty digits of a 64-bit value
// and the terminator.
constexpr std::size_t kTextLength = 30;

void setText(LabelAtlas* label, const char* format, unsigned long value)
{
    char text[kTextLength];
    std::snprintf(text, sizeof text, format, value);
    label->setString(text);
}

} // namespace

void Director::releaseStatsLabels()
{
    releaseAndClear(_fpsLabel);
    releaseAndClear(_drawnBatchesLabel);
    releaseAndClear(_drawnVerticesLabel);
}

void Director::showStats()
{
    // Labels are built on the first frame after the flag is set. The flag is cleared even if
    // building gave up, so a failure is not repeated every frame.
    if (_statsLabelsDirty) {
        createStatsLabel();
        _statsLabelsDirty = false;
    }
    // Counted even while the display is off, so the first figure after switching it on averages
    // over the hidden time too.
    ++_statsFrames;
    _accumDt += _deltaTime;
    if (!_displayStats || !_fpsLabel || !_drawnBatchesLabel || !_drawnVerticesLabel) {
        return;
    }
    // Averages over the whole interval: 17 frames of 0.03 s add up to 0.51 s and show as "33.3"
    // frames per second.
    if (_accumDt > kRefreshSeconds) {
        char text[kTextLength];
        std::snprintf(text, sizeof text, "%.1f / %.3f", static_cast<float>(_statsFrames) / _accumDt, _secondsPerFrame);
        _fpsLabel->setString(text);
        _accumDt = 0.0f;
        _statsFrames = 0;
    }
    // The renderer's counters start again before each scene is visited:
    // the figures are those the last frame drew.
    if (_lastFrameDrawnBatches != _shownDrawnBatches) {
        setText(_drawnBatchesLabel, "GL calls:%6lu", _lastFrameDrawnBatches);
        _shownDrawnBatches = _lastFrameDrawnBatches;
    }
    if (_lastFrameDrawnVertices != _shownDrawnVertices) {
        setText(_drawnVerticesLabel, "GL verts:%6lu", _lastFrameDrawnVertices);
        _shownDrawnVertices = _lastFrameDrawnVertices;
    }
    for (LabelAtlas* label : {_drawnVerticesLabel, _drawnBatchesLabel, _fpsLabel}) {
        label->visit(_renderer, Mat4::IDENTITY, 0);
    }
}

// Takes a tenth of the new frame time and nine tenths of the old average: 0.020 s followed by a
// frame of 0.030 s gives 0.021 s. A second call in one frame would weigh that frame twice.
void Director::calculateSecondsPerFrame()
{
    _secondsPerFrame = _deltaTime * 0.1f + _previousSecondsPerFrame * 0.9f;
    _previousSecondsPerFrame = _secondsPerFrame;
}

void Director::createStatsLabel()
{
    std::string fpsText = "00.0";
    std::string batchesText = "000";
    std::string verticesText = "00000";
    // The old texts must carry over, because showStats rewrites a counter only when its number
    // changes.
    if (_fpsLabel && _drawnBatchesLabel && _drawnVerticesLabel) {
        fpsText = _fpsLabel->getString();
        batchesText = _drawnBatchesLabel->getString();
        verticesText = _drawnVerticesLabel->getString();
    }
    if (_fpsLabel || _drawnBatchesLabel || _drawnVerticesLabel) {
        releaseStatsLabels();
        if (_textureCache) {
            _textureCache->removeTextureForKey(kGlyphTextureKey);
        }
        FileUtils::getInstance()->purgeCachedEntries();
    }

    // This default is shared by all textures, so both ways out of the function put it back.
    const backend::PixelFormat previousFormat = Texture2D::getDefaultAlphaPixelFormat();
    Texture2D::setDefaultAlphaPixelFormat(backend::PixelFormat::RGBA4444);
    const unsigned char* data = nullptr;
    std::size_t length = 0;
    statsGlyphImageData(&data, &length);
    auto* image = new (std::nothrow) Image();
    if (!image || !image->initWithImageData(data, static_cast<ssize_t>(length)) || !_textureCache) {
        if (image) {
            image->release();
        }
        Texture2D::setDefaultAlphaPixelFormat(previousFormat);
        return;
    }
    Texture2D* texture = _textureCache->addImage(image, kGlyphTextureKey);
    // Drops the reference held since new; from here on only the texture is used.
    image->release();

    // The labels ignore the content scale factor and are shrunk by hand instead: at a factor of 2,
    // a 12 by 32 cell covers 6 by 16 points.
    const float scale = 1.0f / _contentScaleFactor;
    const auto make = [&](LabelAtlas*& field, const std::string& text) {
        field = LabelAtlas::create();
        if (!field) {
            return;
        }
        // Keeps the label alive beyond the autorelease pool; releaseStatsLabels gives this
        // reference back.
        field->retain();
        field->setIgnoreContentScaleFactor(true);
        field->initWithString(text, texture, kCellWidth, kCellHeight, kFirstCharacter);
        field->setScale(scale);
    };
    make(_fpsLabel, fpsText);
    make(_drawnBatchesLabel, batchesText);
    make(_drawnVerticesLabel, verticesText);
    Texture2D::setDefaultAlphaPixelFormat(previousFormat);

    // Cut down to a whole number of points: at a factor of 4, 5.5 becomes 5.
    const auto lineHeight = static_cast<float>(static_cast<int>(kLineHeight / _contentScaleFactor));
    const Vec2 origin = getVisibleOrigin();
    // The frame rate sits lowest, draw calls one line above it and vertices two. A label that
    // could not be created is skipped.
    for (auto [label, line] : {std::pair{_drawnVerticesLabel, 2.0f}, {_drawnBatchesLabel, 1.0f}, {_fpsLabel, 0.0f}}) {
        if (label) {
            label->setPosition(origin + Vec2(0.0f, line * lineHeight));
        }
    }
}

} // namespace kite
