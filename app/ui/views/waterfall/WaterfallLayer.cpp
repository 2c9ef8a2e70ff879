/*
 * Shows the waterfall as a stack of texture sprites with peak icons on top. init() builds the
 * computation and one sprite per texture. Each update() then holds the trace mutex while the
 * computation reads AppState, paints through the upload() and setExtent() callbacks and yields the
 * peak icons, and afterwards places the sprites from the extents those callbacks left in the
 * textures. The position of a sprite in textureSprites_ is its texture number everywhere. visit()
 * brackets the drawing of the node and its children with two commands that switch clipping on and
 * off.
 */
#include "ui/views/waterfall/WaterfallLayer.h"

#include "2d/Sprite.h"
#include "base/Configuration.h"
#include "base/Director.h"
#include "platform/GLView.h"
#include "records/StateLock.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "state/AppState.h"
#include "ui/views/common/DevicePixels.h"
#include "ui/views/common/LayerFactory.h"
#include "ui/views/waterfall/WaterfallComputation.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

constexpr const char* waterfallPeakIconFile = "PeakIcon.png";

} // namespace

WaterfallLayer* WaterfallLayer::create() { return LayerFactory::make<WaterfallLayer>(); }

WaterfallLayer::WaterfallLayer() = default;

WaterfallLayer::~WaterfallLayer() { unscheduleUpdate(); }

// The band switches and the row timings are kept by the computation, which init() creates: before
// init() has run computation_ is null and none of these forwarding methods may be called.
void WaterfallLayer::setShowsSubGHzBand(bool shows) { computation_->setShows(BandSlot::SubGhz, shows); }
void WaterfallLayer::setShows24GHzBand(bool shows) { computation_->setShows(BandSlot::Ghz2p4, shows); }
void WaterfallLayer::setShows5GHzBand(bool shows) { computation_->setShows(BandSlot::Ghz5, shows); }
void WaterfallLayer::setShows6EBand(bool shows) { computation_->setShows(BandSlot::Ghz6, shows); }
bool WaterfallLayer::getShowsSubGHzBand() const { return computation_->shows(BandSlot::SubGhz); }
bool WaterfallLayer::getShows24GHzBand() const { return computation_->shows(BandSlot::Ghz2p4); }
bool WaterfallLayer::getShows5GHzBand() const { return computation_->shows(BandSlot::Ghz5); }
bool WaterfallLayer::getShows6EBand() const { return computation_->shows(BandSlot::Ghz6); }

int64_t WaterfallLayer::rowPeriodMs() const { return computation_->rowPeriodMs(); }
int64_t WaterfallLayer::timeSpanMs() const { return computation_->timeSpanMs(); }

bool WaterfallLayer::init()
{
    if (!kite::Layer::init())
        return false;
    // A configuration without this entry yields 0, and rowsPerTexture() turns whatever arrives
    // here into the row count.
    const int configured = kite::Configuration::getInstance()->getValue("max_texture_size", kite::Value(0)).toInt();
    computation_ = std::make_unique<WaterfallComputation>(waterfall::rowsPerTexture(configured));
    const WaterfallTexels& texels = computation_->texels();
    const uint32_t rows = texels.rowsPerTexture();
    const uint32_t count = texels.textureCount();
    const kite::Size size = getContentSize();
    for (uint32_t t = 0; t < count; ++t) {
        auto* texture = new (std::nothrow) kite::Texture2D;
        if (!texture)
            return false;
        // Handed to the autorelease pool before anything can fail, so that the early returns below
        // leave no texture behind.
        texture->autorelease();
        if (!allocate(*texture, std::min(waterfall::initialTextureRows, rows)))
            return false;
        // The whole texture counts as used until the first setExtent(), since layOut() reads these
        // two values.
        texture->setMaxS(1.0f);
        texture->setMaxT(1.0f);
        kite::Sprite* sprite = kite::Sprite::createWithTexture(texture);
        if (!sprite)
            return false;
        textureSprites_.pushBack(sprite);
        addChild(sprite);
        // Provisional: layOut() sets anchor, position and scale from the time span and the
        // extents.
        sprite->setPosition(size.width * static_cast<float>(t) / static_cast<float>(count), size.height * 0.5f);
    }
    scheduleUpdate();
    return true;
}

void WaterfallLayer::update(float dt)
{
    kite::Node::update(dt);
    AppState& state = *AppState::getInstance();
    // Both steps up to the unlock hand AppState to the computation, so one lock spans them and the
    // markers are found in the same history the rows were painted from.
    lockMutexPolling(state.traceMutex);
    rebuildTextures();
    updatePeakMarkers();
    state.traceMutex.unlock();
    // Laid out from the extents the rows just painted left, so that a new
    // sweep's frame shows its row in place rather than the strips of the
    // frame before over the new texels.
    layOut();
}

void WaterfallLayer::layOut()
{
    if (textureSprites_.empty())
        return;
    // Entry i of both lists describes sprite i. The extent's maxT is a fraction of the rows the
    // texture holds now, so strips() needs that row count beside it.
    std::vector<waterfall::Extent> extents;
    std::vector<uint32_t> rows;
    for (kite::Sprite* sprite : textureSprites_) {
        const kite::Texture2D* texture = sprite->getTexture();
        extents.push_back({texture->getMaxS(), texture->getMaxT()});
        rows.push_back(static_cast<uint32_t>(texture->getPixelsHigh()));
    }
    const kite::Size size = getContentSize();
    const std::vector<waterfall::Strip> placed =
        waterfall::strips(size.width, size.height, timeSpanMs(), rowPeriodMs(), rows, extents);
    for (size_t i = 0; i < placed.size(); ++i) {
        kite::Sprite* sprite = textureSprites_.at(static_cast<int64_t>(i));
        const waterfall::Strip& s = placed[i];
        sprite->setAnchorPoint(kite::Vec2(s.anchorX, s.anchorY));
        sprite->setPosition(s.x, s.y);
        sprite->setScale(s.scaleX, s.scaleY);
    }
}

void WaterfallLayer::rebuildTextures()
{
    if (textureSprites_.empty())
        return;
    kite::Director* director = kite::Director::getInstance();
    const kite::GLView* view = director->getOpenGLView();
    const float height = getContentSize().height;
    const float visible = director->getVisibleSize().height;
    // Without a window the scale to pixels is unknown (0 / 0): one pixel a
    // point, rather than a row period computed from not-a-number.
    const float pixels = view && visible > 0.0f
                             ? waterfall::layerPixelHeight(height, visible, view->getFrameSize().height)
                             : std::ceil(height);
    // The layer passes itself as the paint target: the computation calls back into upload() and
    // setExtent() before this returns.
    computation_->rebuildTextures(*AppState::getInstance(), pixels, *this);
}

bool WaterfallLayer::allocate(kite::Texture2D& texture, uint32_t rows)
{
    // Zeroed words are fully transparent texels, four bytes each, so rows that no upload has
    // reached show nothing.
    const std::vector<uint32_t> empty(static_cast<size_t>(rows) * waterfall::textureWidth, 0u);
    return texture.initWithData(empty.data(), static_cast<ssize_t>(empty.size() * sizeof(uint32_t)),
                                kite::backend::PixelFormat::RGBA8888, kite::backend::PixelFormat::RGBA8888,
                                waterfall::textureWidth, static_cast<int>(rows),
                                kite::Size(waterfall::textureWidth, static_cast<float>(rows)));
}

// Growing comes first, because allocating replaces the texture's contents; only then are the new
// texels written. The texels need to stay valid just for the call.
void WaterfallLayer::upload(uint32_t texture, const uint32_t* texels, int32_t width, int32_t height)
{
    kite::Sprite* sprite = textureSprites_.at(texture);
    kite::Texture2D* target = sprite->getTexture();
    const auto allocated = static_cast<uint32_t>(target->getPixelsHigh());
    const uint32_t rows = waterfall::grownRows(allocated, height, computation_->texels().rowsPerTexture());
    // The upload covers every row the smaller texture held, so the grown
    // one starts empty; a texture that cannot grow keeps what it shows.
    if (rows != allocated) {
        if (!allocate(*target, rows))
            return;
        // The sprite still has the rectangle of the smaller texture and would go on drawing only
        // that many rows.
        sprite->setTextureRect(kite::Rect(0.0f, 0.0f, waterfall::textureWidth, static_cast<float>(rows)));
    }
    // Writes the width by height block at the origin; texels beyond it keep their contents, and
    // the extent keeps them out of view.
    target->updateWithData(texels, 0, 0, width, height);
}

void WaterfallLayer::setExtent(uint32_t texture, waterfall::Extent extent)
{
    // The extent counts full-height rows; the texture's own maxT counts
    // the rows it holds now.
    kite::Texture2D* target = textureSprites_.at(texture)->getTexture();
    // With 1024 full rows an extent of 0.125 means 128 rows; in a texture that holds 256 so far,
    // maxT becomes 0.5. Rounding recovers the whole row count from the fraction. This has to
    // follow upload(), which may change the height divided by here.
    const uint32_t full = computation_->texels().rowsPerTexture();
    const auto used = std::lround(static_cast<double>(extent.maxT) * full);
    target->setMaxS(extent.maxS);
    target->setMaxT(static_cast<float>(used) / static_cast<float>(target->getPixelsHigh()));
}

kite::Sprite* WaterfallLayer::createPeakIcon()
{
    kite::Sprite* icon = kite::Sprite::create(waterfallPeakIconFile);
    if (icon) {
        icon->setAnchorPoint(kite::Vec2(0.5f, 0.0f));
        icon->setScale(0.5f);
    }
    return icon;
}

// Icons are pooled: the list grows to the largest number needed so far, each pass reuses it from
// the front, and the surplus is made transparent instead of being removed.
void WaterfallLayer::updatePeakMarkers()
{
    if (textureSprites_.empty())
        return;
    const kite::Size size = getContentSize();
    // A vertical cursor's peaks sit at their sweeps' times, which the live
    // window moves down a fraction of a pixel every pass: stepped with the
    // display time and on whole device pixels, they move on screen, and ask
    // for a frame, once a pixel, all together.
    const float pixelsY = devicePixelsPerPointY(*this);
    const std::vector<PeakIcon> icons =
        computation_->updatePeakMarkers(*AppState::getInstance(), size.width, size.height, pixelsY);
    int64_t used = 0;
    for (const PeakIcon& placed : icons) {
        if (used >= peakIcons_.size()) {
            kite::Sprite* icon = createPeakIcon();
            // Without the icon image the markers stay in AppState unshown.
            if (!icon)
                break;
            addChild(icon);
            peakIcons_.pushBack(icon);
        }
        kite::Sprite* icon = peakIcons_.at(used++);
        // The icon may have been hidden at the end of an earlier pass.
        icon->setOpacity(255);
        icon->setPosition(placed.x, onDevicePixel(placed.y, pixelsY));
        icon->setColor(kite::Color3B(placed.colour[0], placed.colour[1], placed.colour[2]));
    }
    // Icons left over from a pass with more peaks would otherwise stay at their old places.
    for (int64_t i = used; i < peakIcons_.size(); ++i)
        peakIcons_.at(i)->setOpacity(0);
}

// The order of the three steps is the clip: begin, the node with its children, end. Both commands
// take the layer's own global Z order. They are members because the renderer is given their
// addresses, and a local command would be gone once this returns.
void WaterfallLayer::visit(kite::Renderer* renderer, const kite::Mat4& parentTransform, uint32_t parentFlags)
{
    scissorBeginCommand_.init(getGlobalZOrder());
    scissorBeginCommand_.func = [this, renderer] { beginScissor(renderer); };
    renderer->addCommand(&scissorBeginCommand_);
    kite::Node::visit(renderer, parentTransform, parentFlags);
    scissorEndCommand_.init(getGlobalZOrder());
    scissorEndCommand_.func = [this, renderer] { endScissor(renderer); };
    renderer->addCommand(&scissorEndCommand_);
}

void WaterfallLayer::beginScissor(kite::Renderer* renderer)
{
    renderer->setScissorTest(true);
    // The parent is the scene at the origin: the position is already in
    // window points.
    const kite::Vec2& at = getPosition();
    const kite::Size size = getContentSize();
    if (kite::GLView* view = kite::Director::getInstance()->getOpenGLView())
        view->setScissorInPoints(at.x, at.y, size.width, size.height);
}

void WaterfallLayer::endScissor(kite::Renderer* renderer) { renderer->setScissorTest(false); }
