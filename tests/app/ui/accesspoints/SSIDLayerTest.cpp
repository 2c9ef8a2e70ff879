/*
 * Drives an SSIDLayer on a stage scene and checks the markers and name labels it builds, then what
 * a click on them leads to. Access points go into the shared state, rebuildMarkers() turns them
 * into records, nodes and labels, and touchAt() sends a click that yields candidates. One
 * candidate opens an alert and several open a picker; the answer ends as the site evaluation
 * target in the state. The tests call rebuildMarkers() after changing the list or the settings
 * that affect drawing.
 */
#include "../../../support/MenusOnScene.h"
#include "AccessPointStage.h"

#include "2d/DrawNode.h"
#include "2d/Label.h"
#include "base/Touch.h"
#include "services/Localization.h"
#include "ui/accesspoints/SSIDLayer.h"
#include "ui/dialogs/AlertViewLayer.h"
#include "ui/dialogs/PickerViewMenu.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using accesspoints_test::AccessPointStage;
using accesspoints_test::network;

// A 2.4 GHz plot one point a MHz wide (2400 MHz at 0) and one point a dB
// high (-100 dBm at 0).
class SSIDLayerTest : public AccessPointStage {
protected:
    // The 100-point layer over an amplitude range of 100 dB gives the one point a dB that the
    // expected heights rely on. Changing the size or either amplitude shifts every height below.
    SSIDLayerTest()
    {
        state.amplitudeBottom = -100.0f;
        state.amplitudeTop = 0.0f;
        state.spectrumSettings.band = SpectrumBand::Ghz2p4;
        state.spectrumSettings.ssidInfoShown = 1;
        layer = SSIDLayer::create();
        layer->setContentSize({100.0f, 100.0f});
        layer->setShows5GHzNetworks(false);
        stage.scene->addChild(layer);
        kite::test::showMenusOn(stage.scene);
    }
    // Takes plot coordinates with y upwards and flips y, since a touch is given from the top of
    // the view. The result tells whether the layer claimed the click.
    bool touchAt(float x, float y)
    {
        touch->setTouchInfo(0, x, EventStage::kViewHeight - y);
        return layer->onTouchBegan(touch, nullptr);
    }
    // Chooses a network straight in the state, without a click or an alert, holding the access
    // point mutex around the write. Selector 0 is also what a click stores.
    void choose(AccessPoint* ap)
    {
        lockMutexPolling(state.accessPointMutex);
        state.chooseNetwork(0, ap->bssid, ap->ssid.data(), ap->ssidLength);
        state.accessPointMutex.unlock();
    }
    // Returns a copy taken under the mutex, so the checks on it run with the lock released.
    SiteEvaluationTarget target()
    {
        lockMutexPolling(state.accessPointMutex);
        const SiteEvaluationTarget chosen = state.siteEvaluationTarget;
        state.accessPointMutex.unlock();
        return chosen;
    }

    SSIDLayer* layer = nullptr;
};

// Channel 6 lies at 2437 MHz, hence x 37, and -40 dBm is 60 dB above the bottom of the axis, hence
// height 60. The unnamed network at -130 dBm still gets a marker, held to height 0, but no label.
// The 5 GHz network gets neither until its set is switched on.
TEST_F(SSIDLayerTest, EachShownNetworkGetsAMarkerAndEachNamedOneALabel)
{
    AccessPoint* dome = network("bee", 1, AccessPoint::Band24Ghz, 6, -40.0f);
    dome->protocols = AccessPoint::ProtocolB;
    add(dome);
    add(network("", 2, AccessPoint::Band24Ghz, 11, -130.0f));
    add(network("five", 3, AccessPoint::Band5Ghz, 36, 10.0f));
    layer->rebuildMarkers();
    const std::vector<SSIDLayer::MarkerRecord>& records = layer->markerRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(records[0].isDome);
    EXPECT_FLOAT_EQ(records[0].x, 37.0f);
    EXPECT_FLOAT_EQ(records[0].height, 60.0f);
    EXPECT_FALSE(records[1].isDome);
    EXPECT_FLOAT_EQ(records[1].height, 0.0f) << "a level below the axis";
    EXPECT_EQ(layer->markerNodes().size(), 2u);
    ASSERT_EQ(layer->nameLabels().size(), 1u);
    EXPECT_EQ(layer->nameLabels()[0]->getString(), "bee");
    // The tags, 0 here and 1 on the second node below, match the positions of the markers in
    // markerRecords(), which ties a label to its marker even though unnamed networks leave gaps in
    // the labels.
    EXPECT_EQ(layer->nameLabels()[0]->getTag(), 0);
    EXPECT_FLOAT_EQ(layer->nameLabels()[0]->getPositionX(), 37.0f);
    EXPECT_EQ(layer->markerNodes()[1]->getTag(), 1);

    // The 5 GHz set switched on and the 2.4 GHz one off.
    layer->setShows5GHzNetworks(true);
    layer->setShows24GHzNetworks(false);
    layer->rebuildMarkers();
    ASSERT_EQ(layer->markerRecords().size(), 1u);
    EXPECT_EQ(layer->markerNodes().size(), 1u);
    EXPECT_EQ(layer->nameLabels()[0]->getString(), "five");
    EXPECT_FLOAT_EQ(layer->markerRecords()[0].height, 100.0f) << "a level above the axis";
}

// Half an animation progress shows as alpha 127, which is 255 times 0.5 cut to a whole number. The
// grey and the white both depend on the info mode: once it is off, the chosen network is drawn in
// a colour of its own at full alpha.
TEST_F(SSIDLayerTest, TheChosenNetworkIsWhiteAndTheOthersGreyWhileTheInfoModeIsOn)
{
    AccessPoint* mine = network("mine", 1, AccessPoint::Band24Ghz, 1);
    AccessPoint* other = network("other", 2, AccessPoint::Band24Ghz, 11);
    other->animProgress = 0.5f;
    add(mine);
    add(other);
    choose(mine);
    layer->rebuildMarkers();
    ASSERT_EQ(layer->nameLabels().size(), 2u);
    EXPECT_EQ(layer->nameLabels()[0]->getTextColor(), kite::Color4B(255, 255, 255, 255));
    EXPECT_EQ(layer->nameLabels()[1]->getTextColor(), kite::Color4B(96, 96, 96, 127));
    state.spectrumSettings.ssidInfoShown = 0;
    layer->rebuildMarkers();
    EXPECT_EQ(layer->nameLabels()[0]->getTextColor(), kite::Color4B(200, 100, 50, 255));
}

// The only marker stands at x 12 and is 10 points high, so a click at 80, 80 hits nothing. The
// info mode still claims it, without a candidate, an alert or a change of target; with the mode
// off the click is left for others.
TEST_F(SSIDLayerTest, AClickOnEmptyPlotIsClaimedOnlyInTheInfoMode)
{
    add(network("a", 1, AccessPoint::Band24Ghz, 1, -90.0f));
    layer->rebuildMarkers();
    EXPECT_TRUE(touchAt(80.0f, 80.0f));
    EXPECT_TRUE(layer->candidates().empty());
    EXPECT_EQ(layer->openAlert(), nullptr);
    EXPECT_FALSE(target().isChosen());
    state.spectrumSettings.ssidInfoShown = 0;
    EXPECT_FALSE(touchAt(80.0f, 80.0f));
    state.spectrumSettings.ssidInfoShown = 1;
    EXPECT_FALSE(touchAt(400.0f, 400.0f)) << "far outside the plot";
}

TEST_F(SSIDLayerTest, AClickOnOneMarkerAsksAndOkChoosesItsNetwork)
{
    AccessPoint* ap = network("Cafe", 0x5e, AccessPoint::Band24Ghz, 6, -50.0f);
    // Copied here so that the comparison at the end does not reach into the live list, which would
    // need the lock.
    const std::array<uint8_t, 6> bssid = ap->bssid;
    add(ap);
    layer->rebuildMarkers();
    EXPECT_TRUE(touchAt(37.0f, 10.0f));
    ASSERT_EQ(layer->candidates().size(), 1u);
    ASSERT_NE(layer->openAlert(), nullptr);
    // Cancelling must leave the target unset and the marker clickable, which is why the same point
    // is clicked again below.
    layer->openAlert()->dismiss(AlertViewLayer::kCancelIndex);
    EXPECT_FALSE(target().isChosen());

    EXPECT_TRUE(touchAt(37.0f, 10.0f));
    ASSERT_NE(layer->openAlert(), nullptr);
    // Index 0 is the confirming button, and only this answer writes the target.
    layer->openAlert()->dismiss(0);
    const SiteEvaluationTarget chosen = target();
    EXPECT_TRUE(chosen.isChosen());
    EXPECT_EQ(chosen.selector, 0);
    EXPECT_EQ(chosen.bssid, bssid);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(chosen.ssid.data()), chosen.ssidLength), "Cafe");

    // The chosen marker asks nothing again.
    EXPECT_TRUE(touchAt(37.0f, 10.0f));
    // The click is still claimed, but with its network already the target there is nothing to ask.
    EXPECT_EQ(layer->openAlert(), nullptr);
}

// Channels 6 and 7 lie at 37 and 42, so a click at 39 falls within all three shapes. The picker
// has one row more than there are candidates because row 0 is its title. The 30-character name is
// shortened to its first 11 characters, three dots and its last 11, 25 in all. Row 4 is past the
// end and reads as unknown.
TEST_F(SSIDLayerTest, SeveralMarkersUnderThePointerOfferAPicker)
{
    add(network("first", 1, AccessPoint::Band24Ghz, 6, -50.0f));
    add(network("", 2, AccessPoint::Band24Ghz, 7, -50.0f));
    add(network("a name of thirty characters...", 3, AccessPoint::Band24Ghz, 6, -50.0f));
    layer->rebuildMarkers();
    EXPECT_TRUE(touchAt(39.0f, 5.0f));
    ASSERT_EQ(layer->candidates().size(), 3u);
    PickerViewMenu* picker = layer->openPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(layer->numberOfRowsInComponent(0), 4);
    EXPECT_EQ(layer->titleForRow(0, 0), LOCALIZE("SSID_LAYER_SELECT_AP_SECTION"));
    EXPECT_EQ(layer->titleForRow(0, 1), "first");
    EXPECT_EQ(layer->titleForRow(0, 2), "[00:1a:2b:3c:4d:02]");
    EXPECT_EQ(layer->titleForRow(0, 3), "a name of t...aracters...");
    EXPECT_EQ(layer->titleForRow(0, 4), "UNKNOWN");

    picker->setSelectedRows({0});
    layer->pickerViewMenuDidClose(picker);
    EXPECT_FALSE(target().isChosen()) << "the title row chooses nothing";
    // Row 2 stands for the second candidate, since the title takes row 0. That network has no
    // name, so its address alone identifies it and the stored name length is 0.
    picker->setSelectedRows({2});
    layer->pickerViewMenuDidClose(picker);
    EXPECT_EQ(target().bssid[5], 2);
    EXPECT_EQ(target().ssidLength, 0);
}

// Many access points hide their network by sending as many zero bytes as
// the name is long: such a network is hidden as one with an empty name is,
// with no name label over its marker and its address in the picker.
TEST_F(SSIDLayerTest, ANameOfZeroBytesIsAHiddenNetwork)
{
    // Built from a count and a character, because a literal of zero bytes would end at the first
    // one and give an empty string.
    add(network(std::string(4, '\0'), 1, AccessPoint::Band24Ghz, 6, -50.0f));
    add(network("first", 2, AccessPoint::Band24Ghz, 6, -50.0f));
    layer->rebuildMarkers();
    ASSERT_EQ(layer->markerRecords().size(), 2u);
    ASSERT_EQ(layer->nameLabels().size(), 1u);
    EXPECT_EQ(layer->nameLabels()[0]->getString(), "first");

    EXPECT_TRUE(touchAt(37.0f, 5.0f));
    ASSERT_EQ(layer->candidates().size(), 2u);
    PickerViewMenu* picker = layer->openPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(layer->numberOfRowsInComponent(0), 3);
    // Both markers stand at the same x, so the titles are sorted before comparing and the test
    // does not depend on the order of the candidates.
    std::vector<std::string> titles{layer->titleForRow(0, 1), layer->titleForRow(0, 2)};
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"[00:1a:2b:3c:4d:01]", "first"}));
    picker->setSelectedRows({0});
    layer->pickerViewMenuDidClose(picker);
}

// The marker of the first network is 5 points high and that of the second 80, their centres 5
// points apart. A click on the label of the low one must give that network alone, with no second
// candidate from the tall shape beside it.
TEST_F(SSIDLayerTest, AClickOnANameLabelWinsOverTheShapes)
{
    add(network("low", 1, AccessPoint::Band24Ghz, 1, -95.0f));
    add(network("high", 2, AccessPoint::Band24Ghz, 2, -20.0f));
    layer->rebuildMarkers();
    const kite::Rect name = layer->nameLabels()[0]->getBoundingBox();
    EXPECT_TRUE(touchAt(name.getMidX(), name.getMidY()));
    ASSERT_EQ(layer->candidates().size(), 1u);
    EXPECT_EQ(layer->candidates()[0].ssid, "low");
}

} // namespace
