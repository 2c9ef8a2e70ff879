// The spectrum view with the channel guide expanded and networks on every
// channel: neither a guide button nor the network read-out covers a written
// name, and no name another, in the narrowest window and at the normal
// size, in both views that draw a spectrum; where the networks are fewer,
// every name is written.

#include "../../../support/MenusOnScene.h"
#include "SceneStage.h"

#include "2d/Label.h"
#include "2d/LayerColor.h"
#include "base/Director.h"
#include "platform/GLView.h"
#include "radio/ChannelGuide.h"
#include "ui/accesspoints/SSIDLayer.h"
#include "ui/dialogs/MenuController.h"
#include "ui/views/guide/ChannelGuideButton.h"
#include "ui/views/guide/ChannelGuideGeometry.h"
#include "ui/views/guide/ChannelGuideLayer.h"
#include "ui/views/spectrum/SpectrumMeasureLayer.h"

#include <cstring>
#include <string>

namespace kite::test {
namespace {

Rect inWorld(const Node& node)
{
    const Rect box = node.getBoundingBox();
    const Node* parent = node.getParent();
    const Vec2 low = parent->convertToWorldSpace(box.origin);
    const Vec2 high = parent->convertToWorldSpace({box.getMaxX(), box.getMaxY()});
    return {low, Size(high.x - low.x, high.y - low.y)};
}

class NetworkNamesUnderTheGuideTest : public SceneStage {
protected:
    NetworkNamesUnderTheGuideTest()
    {
        view = stage.director->getOpenGLView();
        designBefore = view->getDesignResolutionSize();
        policy = view->getResolutionPolicy();
        state.commonSettings.displayMode = DisplayMode::spectrum;
        state.spectrumSettings.ssidScanOn = 1;
        state.spectrumSettings.channelGuideExpanded = 1;
        // The network read-out in the plot's top right corner, on a model
        // that scans, so that it asks for a network on its box.
        state.spectrumSettings.ssidInfoShown = 1;
        state.hardware.ssid2p4GHz = 1;
        state.amplitudeBottom = -100.0f;
        state.amplitudeTop = 0.0f;
    }
    ~NetworkNamesUnderTheGuideTest() override
    {
        // A change of size gave the scene a menu bar; it goes with the stage.
        kite::test::hideMenus();
        view->setDesignResolutionSize(designBefore.width, designBefore.height, policy);
        state.amplitudeBottom = bottomBefore;
        state.amplitudeTop = topBefore;
        state.hardware.ssid2p4GHz = scansBefore;
    }

    // A network on each of the channels at each of the levels, named for
    // both.
    void fill(int32_t band, const std::vector<uint16_t>& channels, const std::vector<float>& levels)
    {
        for (AccessPoint* ap : state.accessPoints)
            delete ap;
        state.accessPoints.clear();
        uint8_t serial = 0;
        for (uint16_t channel : channels) {
            for (size_t k = 0; k < levels.size(); ++k) {
                auto* ap = new AccessPoint;
                const std::string name = "Net " + std::to_string(channel) + "-" + std::to_string(k);
                ap->ssidLength = static_cast<uint8_t>(name.size());
                std::memcpy(ap->ssid.data(), name.data(), name.size());
                ap->bssid = {0x00, 0x1a, 0x2b, 0x3c, static_cast<uint8_t>(band), serial++};
                ap->band = band;
                ap->channel = channel;
                ap->widthMhz = 20;
                // Neighbouring channels' levels differ, so that names stand
                // at every height.
                const float level = levels[(k + channel) % levels.size()];
                ap->levelDbm = ap->animLevelDbm = ap->animTargetDbm = level;
                ap->animProgress = 1.0f;
                ap->color = {200, 100, 50, 255};
                state.accessPoints.push_back(ap);
            }
        }
    }

    void show(SpectrumBand band, int plan, ViewMode viewMode)
    {
        state.spectrumSettings.viewMode = viewMode;
        state.spectrumSettings.band = band;
        state.spectrumSettings.guide24 = band == SpectrumBand::Ghz2p4 ? static_cast<uint8_t>(plan) : 3;
        state.spectrumSettings.guide5 = band == SpectrumBand::Ghz5 ? static_cast<uint8_t>(plan) : 8;
        scene->setupLayers();
        // The read-out lays its box out as it draws, after the names: the
        // names keep off it from the next frame on.
        visit();
        visit();
    }

    void visit()
    {
        Director::getInstance()->setNeedsDraw();
        scene->visit(stage.director->getRenderer(), Mat4::IDENTITY, 0);
    }

    GLView* view = nullptr;
    Size designBefore;
    ResolutionPolicy policy{};
    const float bottomBefore = state.amplitudeBottom;
    const float topBefore = state.amplitudeTop;
    const uint8_t scansBefore = state.hardware.ssid2p4GHz;
};

TEST_F(NetworkNamesUnderTheGuideTest, NoChannelButtonCoversANetworksName)
{
    const struct {
        SpectrumBand band;
        int32_t networks;
        int plan;
    } plans[] = {{SpectrumBand::Ghz2p4, AccessPoint::Band24Ghz, 3},
                 {SpectrumBand::Ghz2p4, AccessPoint::Band24Ghz, 4},
                 {SpectrumBand::Ghz5, AccessPoint::Band5Ghz, 8}};
    const GuideButtonSizes sizes = guideButtonSizes(state.displayClass);
    for (const Size window : {Size(730.0f, 400.0f), Size(960.0f, 640.0f)}) {
        view->setDesignResolutionSize(window.width, window.height, policy);
        for (const ViewMode viewMode : {ViewMode::both, ViewMode::traces}) {
            for (const auto& p : plans) {
                SCOPED_TRACE(std::to_string(window.width) + " x " + std::to_string(window.height) + ", view " +
                             std::to_string(static_cast<int>(viewMode)) + ", plan " + std::to_string(p.plan));
                // Three networks on every channel, from near the top of
                // the axis to its lower part.
                fill(p.networks, ChannelGuide::channels(p.plan), {-15.0f, -36.0f, -57.0f});
                show(p.band, p.plan, viewMode);
                const std::vector<SSIDLayer*> ssid = childrenOf<SSIDLayer>(*scene);
                const std::vector<ChannelGuideLayer*> guide = childrenOf<ChannelGuideLayer>(*scene);
                ASSERT_EQ(ssid.size(), 1u);
                ASSERT_EQ(guide.size(), 1u);
                ASSERT_EQ(guide[0]->channelButtons().size(), ChannelGuide::channels(p.plan).size());
                ASSERT_EQ(ssid[0]->nameLabels().size(), state.accessPoints.size());
                const std::vector<SpectrumMeasureLayer*> readOut = childrenOf<SpectrumMeasureLayer>(*scene);
                ASSERT_EQ(readOut.size(), 1u);
                ASSERT_NE(readOut[0]->background(), nullptr);
                const Rect readOutBox = inWorld(*readOut[0]->background());
                const Rect plot = inWorld(*ssid[0]);
                std::vector<Rect> written;
                for (const Label* name : ssid[0]->nameLabels()) {
                    if (!name->isVisible())
                        continue;
                    const Rect box = inWorld(*name);
                    EXPECT_FALSE(box.intersectsRect(readOutBox)) << name->getString() << " under the read-out";
                    for (const Rect& other : written)
                        EXPECT_FALSE(box.intersectsRect(other)) << name->getString() << " over another name";
                    written.push_back(box);
                    EXPECT_GE(box.getMinY(), plot.getMinY() - 0.01f) << name->getString() << ": inside the plot";
                    EXPECT_LE(box.getMaxY(), plot.getMaxY() + 0.01f) << name->getString() << ": inside the plot";
                    for (const ChannelGuideButton* button : guide[0]->channelButtons())
                        EXPECT_FALSE(box.intersectsRect(inWorld(*button)))
                            << name->getString() << " under channel " << button->getTag();
                }
                // The guide's rows keep their normal height where the plot
                // has room for them and the names below; the plans of five
                // rows or fewer keep more than half of it everywhere.
                const float rowHeight = guide[0]->channelButtons().front()->getContentSize().height;
                if (window.height == 640.0f && !(viewMode == ViewMode::both && p.plan == 4)) {
                    EXPECT_FLOAT_EQ(rowHeight, sizes.rowHeight);
                } else if (ChannelGuide::labelRowCount(p.plan) <= 5) {
                    EXPECT_GT(rowHeight, 0.5f * sizes.rowHeight) << "the numbers stay readable";
                }
            }
        }
    }
}

// The narrowest window with two strong networks on each of the channels
// most used: every name moves off the guide, and each keeps its own line.
TEST_F(NetworkNamesUnderTheGuideTest, NamesMovedOffTheGuideStandApart)
{
    view->setDesignResolutionSize(730.0f, 400.0f, policy);
    fill(AccessPoint::Band24Ghz, {1, 6, 11}, {-20.0f, -25.0f});
    show(SpectrumBand::Ghz2p4, 3, ViewMode::both);
    const std::vector<SSIDLayer*> ssid = childrenOf<SSIDLayer>(*scene);
    ASSERT_EQ(ssid.size(), 1u);
    const std::vector<Label*>& names = ssid[0]->nameLabels();
    ASSERT_EQ(names.size(), 6u);
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_TRUE(names[i]->isVisible()) << names[i]->getString();
        for (size_t j = i + 1; j < names.size(); ++j)
            EXPECT_FALSE(inWorld(*names[i]).intersectsRect(inWorld(*names[j])))
                << names[i]->getString() << " and " << names[j]->getString();
    }
}

} // namespace
} // namespace kite::test
