/*
 * Draws a spectrum plot from state guarded by traceMutex, in two steps. update places the heat-map
 * sprites and then recomputes traces and texels, which come back through blank and upload; draw
 * turns the finished traces into lines or dots and peak markers. The share of a texture that holds
 * data is kept in its maxS and maxT: upload and blank write them and placeHeatMaps reads them, so
 * new texels are placed in the following update. The layer holds its own references to the
 * sprites, the draw node and the program, and gives them back in the destructor.
 */
#include "ui/views/spectrum/RssiLayer.h"

#include "2d/DrawNode.h"
#include "2d/Sprite.h"
#include "base/Director.h"
#include "records/StateLock.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "renderer/backend/ProgramState.h"
#include "renderer/backend/Texture.h"
#include "state/AppState.h"
#include "ui/views/common/LayerFactory.h"
#include "ui/views/common/ShaderFiles.h"

#include <mutex>

namespace {

constexpr int textureWidth = HeatMapTexels::maxColumns;
constexpr int textureHeight = HeatMapTexels::maxRows;
constexpr float markerScale = 0.5f;
constexpr const char* peakIconFile = "PeakIcon.png";

kite::Texture2D* heatMapTexture(kite::Sprite* sprite) { return sprite ? sprite->getTexture() : nullptr; }

} // namespace

RssiLayer::RssiLayer(AppState& state) : state_(&state), clip_(*this) {}

RssiLayer::~RssiLayer()
{
    unscheduleUpdate();
    for (kite::Sprite* sprite : heatMaps_)
        if (sprite)
            sprite->release();
    for (kite::Sprite* marker : markers_)
        marker->release();
    if (traces_)
        traces_->release();
    if (program_)
        program_->release();
}

RssiLayer* RssiLayer::create() { return create(*AppState::getInstance()); }

RssiLayer* RssiLayer::create(AppState& state) { return LayerFactory::make<RssiLayer>(state); }

bool RssiLayer::init()
{
    if (!kite::Layer::init())
        return false;
    initHeatMap(0, computation_.heatMap().bufferA());
    initHeatMap(1, computation_.heatMap().bufferB());
    // Needs the sprite of buffer B, so it follows both initHeatMap calls.
    initHeatMapProgram();
    traces_ = kite::DrawNode::create(2.0f);
    traces_->retain();
    addChild(traces_);
    scheduleUpdate();
    return true;
}

void RssiLayer::initHeatMap(size_t which, const uint8_t* texels)
{
    auto* texture = new (std::nothrow) kite::Texture2D;
    if (!texture)
        return;
    const bool made = texture->initWithData(texels, HeatMapTexels::bufferSize, kite::backend::PixelFormat::RGBA8888,
                                            kite::backend::PixelFormat::RGBA8888, textureWidth, textureHeight,
                                            kite::Size(textureWidth, textureHeight));
    // Given to the autorelease pool before the result is tested, so a failed texture is freed as
    // well. The early returns leave the heatMaps_ entry null, which the later loops skip.
    texture->autorelease();
    if (!made)
        return;
    if (which == 0)
        texture->setAntiAliasTexParameters();
    else
        texture->setAliasTexParameters();
    kite::Sprite* sprite = kite::Sprite::createWithTexture(texture);
    if (!sprite)
        return;
    // Own reference, because update takes the sprite out of the layer and puts it back as the
    // trace choice changes.
    sprite->retain();
    sprite->setLocalZOrder(-1);
    addChild(sprite);
    sprite->setPosition(getContentSize().width * 0.5f, getContentSize().height * 0.5f);
    heatMaps_[which] = sprite;
}

void RssiLayer::initHeatMapProgram()
{
    const ShaderSources sources = loadShaderSources(waterfallShaderFiles.vertex, waterfallShaderFiles.fragment);
    // program_ thus exists only together with the second sprite, on which draw relies when it
    // fetches that sprite's texture.
    if (!sources.found || !heatMaps_[1])
        return;
    program_ = new (std::nothrow) kite::backend::ProgramState(sources.vertex, sources.fragment);
    if (!program_)
        return;
    matrixLocation_ = program_->getUniformLocation("u_MVPMatrix");
    textureLocation_ = program_->getUniformLocation("u_texture");
    textureSizeLocation_ = program_->getUniformLocation("textureSize");
    const float size[2] = {static_cast<float>(textureWidth), static_cast<float>(textureHeight)};
    // The full texture size, not the filled part, so it is set once; the texture and the matrix
    // are set again in each draw.
    program_->setUniform(textureSizeLocation_, size, sizeof(size));
    heatMaps_[1]->setProgramState(program_);
}

void RssiLayer::update(float dt)
{
    kite::Layer::update(dt);
    // The mutex is already locked when the guard is made; adopt_lock makes the guard only release
    // it on leaving the scope.
    lockMutexPolling(state_->traceMutex);
    std::lock_guard<std::mutex> held(state_->traceMutex, std::adopt_lock);
    placeHeatMaps();
    if (heatMaps_[0] && heatMaps_[1]) {
        for (kite::Sprite* sprite : heatMaps_) {
            // The flags are those of the last draw, where redrawTraces refreshes them, so a new
            // trace choice reaches the sprites in the next update.
            if (!(cache_.flags() & heatMapFlag))
                sprite->removeFromParentAndCleanup(true);
            else if (!sprite->getParent())
                addChild(sprite, -1);
        }
    }
    // Passes the layer as the target, so blank and upload run inside this call with the mutex
    // held; they must not lock it again.
    computation_.updateTraces(*state_, this);
}

void RssiLayer::placeHeatMaps()
{
    const kite::Size plot = getContentSize();
    const BandSpan span =
        heatMapBandSpan(computation_, state_->hardware, plot.height, state_->amplitudeBottom, state_->amplitudeTop);
    for (size_t which = 0; which < heatMaps_.size(); ++which) {
        kite::Sprite* sprite = heatMaps_[which];
        if (!sprite)
            continue;
        const kite::Texture2D* texture = sprite->getTexture();
        const HeatMapPlacement placed = placeHeatMap(
            {plot, sprite->getContentSize(),
             kite::Size(static_cast<float>(texture->getPixelsWide()), static_cast<float>(texture->getPixelsHigh())),
             texture->getMaxS(), texture->getMaxT()},
            span.k, span.y0);
        if (!placed.shown) {
            // Keeps the sprite hidden after blank until an upload gives the texture an extent.
            sprite->setOpacity(0);
            continue;
        }
        sprite->setAnchorPoint(placed.anchor);
        sprite->setPosition(placed.position);
        sprite->setScale(placed.scale.x, placed.scale.y);
        // The texels carry ramp colours that were not multiplied by their alpha.
        sprite->setBlendFunc(kite::BlendFunc::ALPHA_NON_PREMULTIPLIED);
        // Instruments of family 2 show only the smooth picture.
        const bool hidden = which == 1 && state_->hardware.product == 2;
        sprite->setOpacity(hidden ? 0 : 255);
    }
}

void RssiLayer::blank(const HeatMapTexels& texels)
{
    const uint8_t* buffers[2] = {texels.bufferA(), texels.bufferB()};
    for (size_t which = 0; which < heatMaps_.size(); ++which) {
        kite::Texture2D* texture = heatMapTexture(heatMaps_[which]);
        if (!texture)
            continue;
        texture->updateWithData(buffers[which], 0, 0, texture->getPixelsWide(), texture->getPixelsHigh());
        // Zero extents are the sign on which placeHeatMap reports the sprite as not shown.
        texture->setMaxS(0.0f);
        texture->setMaxT(0.0f);
    }
}

void RssiLayer::upload(const HeatMapTexels& texels, int32_t columns, int32_t rows)
{
    const uint8_t* buffers[2] = {texels.bufferA(), texels.bufferB()};
    for (size_t which = 0; which < heatMaps_.size(); ++which) {
        kite::Texture2D* texture = heatMapTexture(heatMaps_[which]);
        if (!texture)
            continue;
        texture->updateWithData(buffers[which], 0, 0, columns, rows);
        // The filled share of the texture: 512 of 1024 columns give 0.5 and 64 of 256 rows give
        // 0.25.
        texture->setMaxS(static_cast<float>(columns) / static_cast<float>(texture->getPixelsWide()));
        texture->setMaxT(static_cast<float>(rows) / static_cast<float>(texture->getPixelsHigh()));
    }
}

void RssiLayer::draw(kite::Renderer*, const kite::Mat4&, uint32_t)
{
    lockMutexPolling(state_->traceMutex);
    std::lock_guard<std::mutex> held(state_->traceMutex, std::adopt_lock);
    redrawTraces();
    if (program_) {
        program_->setTexture(textureLocation_, 0, heatMaps_[1]->getTexture()->getBackendTexture());
        const kite::Mat4& projection =
            kite::Director::getInstance()->getMatrix(kite::MatrixStackType::MATRIX_STACK_PROJECTION);
        program_->setUniform(matrixLocation_, projection.m, sizeof(projection.m));
    }
}

void RssiLayer::redrawTraces()
{
    const SpectrumSettings& settings = state_->spectrumSettings;
    // Called once per pass and shared by the bands: a second call with the same settings would
    // return false, and the later bands would miss the change.
    const bool changed = cache_.update(settings.traceWave, state_->commonSettings.traceStyle, state_->amplitudeBottom,
                                       state_->amplitudeTop);
    for (BandSlot slot : {BandSlot::SubGhz, BandSlot::Ghz2p4, BandSlot::Ghz5, BandSlot::Ghz6}) {
        if (computation_.shows(slot))
            drawBand(state_->bands[slotIndex(slot)], changed);
    }
    computation_.sampleCursors(*state_, getContentSize().height);
}

void RssiLayer::drawBand(SpectrumBandData& band, bool changed)
{
    if (!changed && !band.tracesNeedRedraw)
        return;
    // Node and markers are shared by the bands, so a redrawn band replaces whatever an earlier one
    // left.
    traces_->clear();
    const TracePlan plan = planTraces(band, state_->spectrumSettings, cache_.flags(), getContentSize(),
                                      state_->amplitudeBottom, state_->amplitudeTop, markerHeight());
    const bool dots = state_->commonSettings.traceStyle == TraceStyle::dots;
    for (const PlannedTrace& trace : plan.traces) {
        const auto count = static_cast<unsigned>(trace.points.size());
        if (dots)
            traces_->drawPoints(trace.points.data(), count, 2.0f, trace.colour);
        else
            traces_->drawPoly(trace.points.data(), count, false, trace.colour);
    }
    size_t used = 0;
    for (const PlannedMarker& planned : plan.markers) {
        // Takes the existing sprites in order and makes more only when they run out: with 5 at
        // hand and 3 planned, 3 are moved and trimMarkers removes 2. A failed creation ends the
        // loop with the markers placed so far.
        kite::Sprite* marker = used < markers_.size() ? markers_[used] : createPeakMarker();
        if (!marker)
            break;
        if (used == markers_.size())
            markers_.push_back(marker);
        marker->setColor(planned.colour);
        marker->setAnchorPoint(planned.placement.anchor);
        marker->setPosition(planned.placement.position);
        ++used;
    }
    trimMarkers(used);
    // With fewer than two points the plan is empty and the flag stays set, so the next pass looks
    // again.
    if (band.tracePointCount >= 2)
        band.tracesNeedRedraw = false;
}

float RssiLayer::markerHeight()
{
    // A failed load leaves the value empty, so the next call tries again; an icon 24 high gives
    // 12.
    if (!markerHeight_)
        if (kite::Texture2D* icon = kite::Director::getInstance()->getTextureCache()->addImage(peakIconFile))
            markerHeight_ = icon->getContentSize().height * markerScale;
    return markerHeight_.value_or(0.0f);
}

kite::Sprite* RssiLayer::createPeakMarker()
{
    kite::Sprite* marker = kite::Sprite::create(peakIconFile);
    if (!marker)
        return nullptr;
    marker->setAnchorPoint({0.5f, 0.0f});
    marker->setScale(markerScale, markerScale);
    // The reference that the entry in markers_ stands for; trimMarkers or the destructor releases
    // it.
    marker->retain();
    addChild(marker);
    return marker;
}

void RssiLayer::trimMarkers(size_t used)
{
    while (markers_.size() > used) {
        markers_.back()->removeFromParentAndCleanup(true);
        markers_.back()->release();
        markers_.pop_back();
    }
}

void RssiLayer::visit(kite::Renderer* renderer, const kite::Mat4& parentTransform, uint32_t parentFlags)
{
    // The clip spans the whole visit, so heat maps, traces and markers all fall inside it.
    clip_.begin(renderer);
    kite::Layer::visit(renderer, parentTransform, parentFlags);
    clip_.end(renderer);
}
