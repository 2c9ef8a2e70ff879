#include "ViewResources.h"

#include "2d/Sprite.h"
#include "base/Touch.h"
#include "records/StateLock.h"
#include "state/AppState.h"
#include "ui/views/waterfall/WaterfallThresholdAndTouchLayer.h"

#include <atomic>
#include <memory>
#include <thread>

namespace kite::test {
namespace {

// A waterfall on another thread takes the redraw flags under the trace
// lock while a threshold is dragged: the drag raises them under the same
// lock, so the two never race.
class WaterfallThresholdThreads : public ViewLayerStage {
protected:
    std::unique_ptr<AppState> state = std::make_unique<AppState>();
};

TEST_F(WaterfallThresholdThreads, RedrawFlagsRaisedUnderTheTraceLock)
{
    state->displayClass = 3;
    WaterfallThresholdAndTouchLayer* layer = WaterfallThresholdAndTouchLayer::create(*state, nullptr);
    ASSERT_NE(layer, nullptr);
    layer->setShows24GHzBand(true);
    layer->setContentSize(Size(400, 800));
    stage.scene->addChild(layer);
    layer->draw(&renderer, Mat4::IDENTITY, 0);

    lockMutexPolling(state->traceMutex);
    for (SpectrumBandData& band : state->bands)
        band.waterfallDirty = false;
    state->traceMutex.unlock();
    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    std::atomic<int> rebuilds{0};
    std::thread waterfall([&] {
        started = true;
        // One whole pass always follows the end of the drag, however the
        // threads were scheduled: the last flag raised is then seen.
        for (bool last = false; !last;) {
            last = done;
            lockMutexPolling(state->traceMutex);
            for (SpectrumBandData& band : state->bands)
                if (band.waterfallDirty) {
                    band.waterfallDirty = false;
                    ++rebuilds;
                }
            state->traceMutex.unlock();
        }
    });
    while (!started)
        std::this_thread::yield();
    auto* touch = new Touch;
    const Vec2 marker = layer->lowerMarker()->getPosition();
    touch->setTouchInfo(0, marker.x - 10, 600 - marker.y);
    ASSERT_TRUE(layer->onTouchBegan(touch, nullptr));
    for (int i = 0; i < 200; ++i) {
        touch->setTouchInfo(0, marker.x - 10, 600 - marker.y - static_cast<float>(i % 2));
        layer->onTouchMoved(touch, nullptr);
    }
    done = true;
    waterfall.join();
    layer->onTouchEnded(touch, nullptr);
    touch->release();
    EXPECT_GT(rebuilds.load(), 0);
}

} // namespace
} // namespace kite::test
