/*
 * Checks the table that sets the networks on the optimisation list apart from the rest and shows a
 * grade for them. The list is ignoredBssids in the shared state, a fixed array of address slots
 * guarded by the access point mutex; the first section holds networks whose address is in a slot,
 * the second those of the shown band. In edit mode a click on a network row opens a question, and
 * its answer adds or removes the address and refreshes the rows. Tests that change the state
 * directly must call reload() themselves.
 */
#include "AccessPointStage.h"

#include "2d/Label.h"
#include "2d/LayerColor.h"
#include "services/Localization.h"
#include "ui/Button.h"
#include "ui/accesspoints/SSIDTableViewCell.h"
#include "ui/accesspoints/SSIDUtilizationTableLayer.h"
#include "ui/dialogs/AlertViewLayer.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using accesspoints_test::AccessPointStage;
using accesspoints_test::network;
using Bssid = std::array<uint8_t, 6>;
using Kind = SectionedRows::Kind;

class SSIDUtilizationTableLayerTest : public AccessPointStage {
protected:
    SSIDUtilizationTableLayerTest()
    {
        table = SSIDUtilizationTableLayer::create();
        stage.scene->addChild(table);
    }
    // Asks the table for the cell directly, which fills it from the copy taken at the last reload.
    SSIDTableViewCell* cellAt(int64_t row)
    {
        return static_cast<SSIDTableViewCell*>(table->tableCellAtIndex(table->getTableView(), row));
    }
    std::string textAt(int64_t row) { return cellAt(row)->getSsidLabel()->getString(); }
    // Index 0 is the place in the copied list, whichever section the network falls in, so the list
    // has to be empty beforehand.
    SSIDTableViewCell* filled(AccessPoint* ap)
    {
        add(ap);
        reload(*table);
        SSIDTableViewCell* cell = SSIDTableViewCell::create();
        table->fillUtilizationCell(*cell, 0);
        return cell;
    }
    // Edit mode, then a click on the row and an answer to the question.
    void clickRowAndAnswer(int64_t row, int answer)
    {
        // Toggles only when the mode is off, since a second toggle would leave it again. The mode
        // stays on afterwards, so calls can follow each other.
        if (!state.utilizationEditMode)
            table->toggleEditing();
        SSIDTableViewCell* cell = cellAt(row);
        // The cell was fetched outside the view's own handling, so its row is set by hand; the
        // click handler needs it to know which network was meant.
        cell->setIdx(row);
        table->tableCellTouched(table->getTableView(), cell);
        ASSERT_NE(table->openAlert(), nullptr);
        table->openAlert()->dismiss(answer);
    }
    // Counts slots instead of looking for one, so that an address entered twice is noticed.
    size_t slotsHolding(const Bssid& bssid) const
    {
        return static_cast<size_t>(std::count(state.ignoredBssids.begin(), state.ignoredBssids.end(), bssid));
    }

    SSIDUtilizationTableLayer* table = nullptr;
};

// The default band is 2.4 GHz, so the 5 GHz network has no row: header, notice, header and one
// network make four. Network rows here leave the address and security labels transparent.
TEST_F(SSIDUtilizationTableLayerTest, AnEmptyOptimisationListShowsOnlyThePressEditNotice)
{
    ASSERT_NE(table, nullptr);
    add(network("home", 1));
    add(network("five", 2, AccessPoint::Band5Ghz, 36));
    reload(*table);
    ASSERT_EQ(table->numberOfCellsInTableView(table->getTableView()), 4);
    EXPECT_EQ(textAt(0), LOCALIZE("SSID_UTILIZATION_TABLE_OPTIMIZATION_SECTION"));
    EXPECT_EQ(textAt(1), LOCALIZE("SSID_UTILIZATION_TABLE_PRESS_EDIT"));
    EXPECT_EQ(textAt(2), LOCALIZE("SSID_UTILIZATION_TABLE_2_4GHZ_SECTION"));
    EXPECT_EQ(textAt(3), "home");
    EXPECT_EQ(cellAt(3)->getBssidLabel()->getOpacity(), 0);
    EXPECT_EQ(cellAt(3)->getSecurityLabel()->getOpacity(), 0);
}

// A hidden network's row reads as one rather than blank, whether its beacon
// carries no SSID or as many zero bytes as the name is long; a name with a
// zero byte among others is a name.
TEST_F(SSIDUtilizationTableLayerTest, AHiddenNetworkIsNamedAsOne)
{
    const std::string hidden = LOCALIZE("SSID_LAYER_HIDDEN_SSID");
    // The strings with zero bytes inside are given a length, or they would end at the first zero.
    // A zero byte among others is shown as the replacement character, EF BF BD in UTF-8. The
    // literal before the b is split because b is a hex digit and would be read as part of the
    // escape.
    const struct {
        std::string ssid;
        std::string shown;
    } cases[] = {
        {"", hidden},
        {std::string(1, '\0'), hidden},
        {std::string(7, '\0'), hidden},
        {std::string(32, '\0'), hidden},
        {std::string("a\0b", 3), "a\xEF\xBF\xBD"
                                 "b"},
        {std::string("\0\0z", 3), "\xEF\xBF\xBD\xEF\xBF\xBDz"},
    };
    for (const auto& c : cases) {
        // Names the failing case by the length of its SSID, as zero bytes would not show in a
        // message.
        SCOPED_TRACE(c.ssid.size());
        lockMutexPolling(state.accessPointMutex);
        state.clearAccessPoints();
        state.accessPointMutex.unlock();
        add(network(c.ssid, 1));
        reload(*table);
        ASSERT_EQ(table->numberOfCellsInTableView(table->getTableView()), 4);
        EXPECT_EQ(textAt(3), c.shown);
    }
}

// On the 6 GHz display the second section takes in both the 5 GHz and the 6 GHz network under a
// header without a band, so two networks make five rows. The 2.4 GHz network is left out.
TEST_F(SSIDUtilizationTableLayerTest, TheBandHeaderAndTheRowsFollowTheSpectrumBand)
{
    add(network("two", 1));
    add(network("five", 2, AccessPoint::Band5Ghz, 36));
    add(network("six", 3, AccessPoint::Band6Ghz, 5));
    state.spectrumSettings.band = SpectrumBand::Ghz5;
    reload(*table);
    EXPECT_EQ(textAt(2), LOCALIZE("SSID_UTILIZATION_TABLE_5GHZ_SECTION"));
    state.spectrumSettings.band = SpectrumBand::Ghz6;
    reload(*table);
    EXPECT_EQ(table->numberOfCellsInTableView(table->getTableView()), 5);
    EXPECT_EQ(textAt(2), LOCALIZE("SSID_UTILIZATION_TABLE_SECTION"));
    EXPECT_EQ(textAt(3), "five");
    EXPECT_EQ(textAt(4), "six");
    // No band on display is graded from sweeps here: no waiting notice.
    table->updateWaitingIndicator();
    EXPECT_EQ(table->getGradingLabel()->getOpacity(), 0);
}

// The percentage is rounded but the letter comes from the unrounded grade: 89.9 shows 90% and
// still gets a B. Values outside 0 to 100 are held to the ends, 120 to 100% and -5 to 0%. A
// network not analysed yet shows dashes, whatever its grade holds.
TEST_F(SSIDUtilizationTableLayerTest, GradesAreHeldToAHundredAndLetteredFromNinetyDown)
{
    struct Case {
        bool analysed;
        float grade;
        std::string percent;
        std::string letter;
    };
    const std::vector<Case> cases{
        {false, 95.0f, "--", "--"},
        {true, 90.0f, "90%", LOCALIZE("SSID_GRADE_A")},
        {true, 89.9f, "90%", LOCALIZE("SSID_GRADE_B")},
        {true, 120.0f, "100%", LOCALIZE("SSID_GRADE_A")},
        {true, 70.0f, "70%", LOCALIZE("SSID_GRADE_C")},
        {true, 60.0f, "60%", LOCALIZE("SSID_GRADE_D")},
        {true, -5.0f, "0%", LOCALIZE("SSID_GRADE_F")},
    };
    for (const Case& c : cases) {
        lockMutexPolling(state.accessPointMutex);
        state.clearAccessPoints();
        state.accessPointMutex.unlock();
        AccessPoint* ap = network("g", 1);
        ap->analyzed = c.analysed;
        ap->grade = c.grade;
        SSIDTableViewCell* cell = filled(ap);
        // This table reuses the cell of the access point table: the frequency label carries the
        // percentage and the count label the letter.
        EXPECT_EQ(cell->getFrequencyLabel()->getString(), c.percent) << c.grade;
        EXPECT_EQ(cell->getCountLabel()->getString(), c.letter) << c.grade;
    }
}

// The network is on channel 6. Without a history the target is a question mark, and a history of 6
// alone shows no arrow. With 11 twice and 1 once the target is 11, not the channel added last. The
// lower mark goes on both channels, as the pair keeps its shape when it moves.
TEST_F(SSIDUtilizationTableLayerTest, AnOptimisedNetworkShowsTheChannelItShouldMoveTo)
{
    struct Case {
        std::vector<uint8_t> history;
        std::string text;
    };
    const std::string lower = LOCALIZE("SSID_BAND_LOWER");
    const std::vector<Case> cases{
        {{}, "6" + lower + "->?"},
        {{6, 6}, "6" + lower},
        {{11, 11, 1}, "6" + lower + "->11" + lower},
    };
    for (const Case& c : cases) {
        lockMutexPolling(state.accessPointMutex);
        state.clearAccessPoints();
        AccessPoint* ap = network("opt", 9);
        ap->widthMhz = 40;
        ap->secondaryChannel = AccessPoint::SecondaryAbove;
        for (uint8_t channel : c.history)
            ap->addChannelHistory(channel);
        // Slot 3 with nothing put in the slots before it: an address counts wherever it stands, so
        // the list may have holes.
        state.ignoredBssids[3] = ap->bssid;
        state.accessPointMutex.unlock();
        SSIDTableViewCell* cell = filled(ap);
        EXPECT_EQ(cell->getChannelLabel()->getString(), c.text);
        EXPECT_EQ(table->rows().first, (std::vector<size_t>{0}));
        EXPECT_EQ(textAt(1), "opt");
        // The only network has moved up to the first section, which leaves the second with its
        // notice.
        EXPECT_EQ(textAt(3), LOCALIZE("SSID_UTILIZATION_TABLE_NO_SSID"));
    }
    // Off the list the channel stands alone.
    lockMutexPolling(state.accessPointMutex);
    // The network itself stays in the list with its history, so a target missing below is due to
    // the optimisation list alone.
    state.ignoredBssids = {};
    state.accessPointMutex.unlock();
    reload(*table);
    SSIDTableViewCell* cell = SSIDTableViewCell::create();
    table->fillUtilizationCell(*cell, 0);
    EXPECT_EQ(cell->getChannelLabel()->getString(), "6" + lower);
}

// Toggling must repaint the rows on display at once, without a reload by the test. A network row
// turns grey at half opacity to show it can be clicked, and transparent again afterwards.
TEST_F(SSIDUtilizationTableLayerTest, TogglingEditTwiceRestoresTheTitleAndTheClearRows)
{
    add(network("a", 1));
    reload(*table);
    table->toggleEditing();
    EXPECT_TRUE(state.utilizationEditMode);
    EXPECT_EQ(table->getTopButton()->getTitleText(), LOCALIZE("SSID_UTILIZATION_TABLE_DONE_BUTTON"));
    // Gets the cell the view is showing, not a newly made one as cellAt() does. It is null for a
    // row out of sight and is asked for again after each toggle, since a toggle may put another
    // cell there.
    const auto shownRow = [this](int64_t row) {
        return static_cast<SSIDTableViewCell*>(table->getTableView()->cellAtIndex(row));
    };
    ASSERT_NE(shownRow(3), nullptr);
    EXPECT_EQ(shownRow(3)->getBackground()->getColor(), kite::Color3B(100, 100, 100));
    EXPECT_EQ(shownRow(3)->getBackground()->getOpacity(), 127);
    table->toggleEditing();
    EXPECT_FALSE(state.utilizationEditMode);
    EXPECT_EQ(table->getTopButton()->getTitleText(), LOCALIZE("SSID_UTILIZATION_TABLE_EDIT_BUTTON"));
    ASSERT_NE(shownRow(3), nullptr);
    EXPECT_EQ(shownRow(3)->getBackground()->getOpacity(), 0);
    // Headers stay white in either mode.
    EXPECT_EQ(shownRow(0)->getBackground()->getOpacity(), 255);
}

// The same answer, 0, adds from a row of the second section and removes from a row of the first.
// Cancelling changes nothing. After an answer the rows are read without a reload here, so the
// table must refresh itself.
TEST_F(SSIDUtilizationTableLayerTest, AnsweringAddPutsTheNetworkOnTheListOnceAndRemoveTakesItOff)
{
    AccessPoint* ap = network("mine", 7);
    const Bssid bssid = ap->bssid;
    add(ap);
    reload(*table);
    clickRowAndAnswer(3, AlertViewLayer::kCancelIndex);
    EXPECT_EQ(slotsHolding(bssid), 0u);

    clickRowAndAnswer(3, 0);
    EXPECT_EQ(slotsHolding(bssid), 1u);
    EXPECT_EQ(table->rows().first, (std::vector<size_t>{0}));
    EXPECT_EQ(textAt(1), "mine");

    // A network already on the list when the answer comes keeps one slot.
    lockMutexPolling(state.accessPointMutex);
    state.ignoredBssids = {};
    state.accessPointMutex.unlock();
    reload(*table);
    SSIDTableViewCell* cell = cellAt(3);
    cell->setIdx(3);
    table->tableCellTouched(table->getTableView(), cell);
    lockMutexPolling(state.accessPointMutex);
    // Enters the address between the question and its answer. The handler therefore has to look at
    // the list again when answered, not rely on what it held at the click.
    state.ignoredBssids[5] = bssid;
    state.accessPointMutex.unlock();
    table->openAlert()->dismiss(0);
    EXPECT_EQ(slotsHolding(bssid), 1u);

    reload(*table);
    // The network is now in the first section, just below its header, so this click asks about
    // removing it.
    clickRowAndAnswer(1, 0);
    EXPECT_EQ(slotsHolding(bssid), 0u);
    EXPECT_EQ(textAt(1), LOCALIZE("SSID_UTILIZATION_TABLE_PRESS_EDIT"));
}

// Covers the two answers that cannot be carried out: adding with no free slot, and removing an
// address that is gone by then. Both must leave the list as it is and raise an error alert.
TEST_F(SSIDUtilizationTableLayerTest, AFullListOrAVanishedNetworkAnswersWithAnErrorAndChangesNothing)
{
    lockMutexPolling(state.accessPointMutex);
    // Fills every slot with a different address. The first byte, 0xaa, keeps them apart from those
    // of network(), which begin with 00, so the new network is not on the list already.
    for (size_t i = 0; i < state.ignoredBssids.size(); ++i)
        state.ignoredBssids[i] = {0xaa, 0, 0, 0, 0, static_cast<uint8_t>(i + 1)};
    state.accessPointMutex.unlock();
    const auto before = state.ignoredBssids;
    add(network("late", 99));
    reload(*table);
    clickRowAndAnswer(3, 0);
    EXPECT_EQ(state.ignoredBssids, before);
    // Counts the alerts still open on the scene. An answered question may still be a child for a
    // while, so dismissed ones are skipped.
    const auto alerts = [this] {
        int count = 0;
        for (kite::Node* child : stage.scene->getChildren())
            count +=
                dynamic_cast<AlertViewLayer*>(child) != nullptr && !static_cast<AlertViewLayer*>(child)->isDismissed();
        return count;
    };
    EXPECT_EQ(alerts(), 1) << "the error alert";

    // A network taken off the list elsewhere while the question was open.
    lockMutexPolling(state.accessPointMutex);
    state.ignoredBssids = {};
    // The address network() gave the one added above, which moves it to the first section, where a
    // click asks about removing it.
    state.ignoredBssids[0] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 99};
    state.accessPointMutex.unlock();
    reload(*table);
    SSIDTableViewCell* cell = cellAt(1);
    cell->setIdx(1);
    table->tableCellTouched(table->getTableView(), cell);
    lockMutexPolling(state.accessPointMutex);
    state.ignoredBssids = {};
    state.accessPointMutex.unlock();
    table->openAlert()->dismiss(0);
    EXPECT_EQ(state.ignoredBssids, (std::array<Bssid, 20>{}));
    // The first error alert is still open, so the second brings the count to two.
    EXPECT_EQ(alerts(), 2);
}

// Row 3 is a network and would ask in edit mode, so there only the mode stops it. Rows 0 to 2 are
// header, notice and header, and must stay silent even with the mode on.
TEST_F(SSIDUtilizationTableLayerTest, ClicksOutsideEditModeOrOnHeadersAskNothing)
{
    add(network("a", 1));
    reload(*table);
    SSIDTableViewCell* cell = cellAt(3);
    cell->setIdx(3);
    table->tableCellTouched(table->getTableView(), cell);
    EXPECT_EQ(table->openAlert(), nullptr);
    table->toggleEditing();
    for (int64_t row : {0, 1, 2}) {
        SSIDTableViewCell* other = cellAt(row);
        other->setIdx(row);
        table->tableCellTouched(table->getTableView(), other);
        EXPECT_EQ(table->openAlert(), nullptr) << row;
    }
}

// The mode lives in the shared state, not in the panel, so it would outlast a panel that did not
// reset it. Creating one clears a mode left on, and the close button clears it as well as taking
// the panel off the scene.
TEST_F(SSIDUtilizationTableLayerTest, ANewPanelStartsOutOfEditModeAndClosingLeavesIt)
{
    state.utilizationEditMode = true;
    SSIDUtilizationTableLayer* fresh = SSIDUtilizationTableLayer::create();
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(state.utilizationEditMode);
    stage.scene->addChild(fresh);
    fresh->toggleEditing();
    tapCentreOf(fresh->getCloseButton());
    EXPECT_FALSE(state.utilizationEditMode);
    EXPECT_EQ(fresh->getParent(), nullptr);
}

// Each language gets a new panel, because the title must be right before any toggle has set it.
// The first pass of the inner loop measures the edit title, the second the done title, and the
// last toggle leaves edit mode.
TEST_F(SSIDUtilizationTableLayerTest, TheEditButtonReadsInTheLanguageShownFromTheStartAndFitsBothTitles)
{
    for (const kite::Language language : {kite::Language::JAPANESE, kite::Language::ENGLISH}) {
        Localization::reload(language);
        SSIDUtilizationTableLayer* fresh = SSIDUtilizationTableLayer::create();
        // Records the failure and leaves the loop instead of returning, so that the language is
        // still set back to English below.
        if (!fresh) {
            ADD_FAILURE() << "no table";
            break;
        }
        stage.scene->addChild(fresh);
        kite::ui::Button* button = fresh->getTopButton();
        EXPECT_EQ(button->getTitleText(), LOCALIZE("SSID_UTILIZATION_TABLE_EDIT_BUTTON"));
        for (int press = 0; press < 2; ++press) {
            EXPECT_LE(button->getTitleRenderer()->getContentSize().width, button->getContentSize().width)
                << button->getTitleText();
            fresh->toggleEditing();
        }
        stage.scene->removeChild(fresh, true);
    }
    Localization::reload(kite::Language::ENGLISH);
}

// The expected opacity is worked out from the sweeps the state really holds, read under the trace
// mutex, so the test does not assume an empty band. With the scan switched off the notice must be
// gone, however few sweeps there are.
TEST_F(SSIDUtilizationTableLayerTest, TheGradingNoticeShowsWhileTheBandHasTooFewSweeps)
{
    state.spectrumSettings.band = SpectrumBand::Ghz2p4;
    state.spectrumSettings.ssidScanOn = 1;
    lockMutexPolling(state.traceMutex);
    const bool few = state.bandData(SpectrumBand::Ghz2p4).sweeps.size() < SSIDUtilizationTableLayer::gradingSweeps;
    state.traceMutex.unlock();
    table->updateWaitingIndicator();
    EXPECT_EQ(table->getGradingLabel()->getOpacity(), few ? 255 : 0);
    state.spectrumSettings.ssidScanOn = 0;
    table->updateWaitingIndicator();
    EXPECT_EQ(table->getGradingLabel()->getOpacity(), 0);
}

} // namespace
