/*
 * Checks the table of access points: which rows it has, what a row's cell shows, and what its
 * header and top button do. Tests add access points to the shared state and call reload(), at
 * which the table takes its own copy of the list and works out its rows. Cells are then filled
 * from that copy, so a change to the state shows only after another reload(). Header clicks write
 * the sort settings and raise a flag in the state asking for a reload.
 */
#include "AccessPointStage.h"

#include "2d/Label.h"
#include "services/Localization.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/LoadingBar.h"
#include "ui/accesspoints/HeaderSort.h"
#include "ui/accesspoints/SSIDTableLayer.h"
#include "ui/accesspoints/SSIDTableViewCell.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using accesspoints_test::AccessPointStage;
using accesspoints_test::network;
using Criteria = SpectrumSettings::SSIDSortCriteria;
using Order = SpectrumSettings::SSIDSortOrder;
using Kind = SectionedRows::Kind;

// Every test gets a new table on the stage scene, created before any access point is added, so a
// test must call reload() before it looks at rows.
class SSIDTableLayerTest : public AccessPointStage {
protected:
    SSIDTableLayerTest()
    {
        table = SSIDTableLayer::create();
        stage.scene->addChild(table);
    }
    // The cell the table gives for a row, filled and laid out.
    SSIDTableViewCell* cellAt(int64_t row)
    {
        return static_cast<SSIDTableViewCell*>(table->tableCellAtIndex(table->getTableView(), row));
    }
    // One access point shown alone, its cell filled.
    SSIDTableViewCell* filled(AccessPoint* ap)
    {
        // Index 0 names this access point only if the list was empty before, so callers that loop
        // clear the list first. The reload brings it into the table's copy, from which the cell is
        // filled.
        add(ap);
        reload(*table);
        SSIDTableViewCell* cell = SSIDTableViewCell::create();
        // Must come before the fill: a change of font size remakes the labels, and texts written
        // earlier would go with the old ones.
        cell->setFontSize(13.0f);
        table->fillAccessPointCell(*cell, 0);
        return cell;
    }

    SSIDTableLayer* table = nullptr;
};

// With no networks each of the two bands still takes a header row and a notice row, four in all.
// These rows use only the SSID label, so the address label is transparent and there are no column
// separators. A header is black text, a notice white.
TEST_F(SSIDTableLayerTest, AnEmptyListShowsTwoHeadersEachWithItsNotice)
{
    ASSERT_NE(table, nullptr);
    reload(*table);
    ASSERT_EQ(table->numberOfCellsInTableView(table->getTableView()), 4);
    const std::vector<std::string> texts{LOCALIZE("SSID_TABLE_2_4GHZ_SECTION"), LOCALIZE("SSID_TABLE_NO_SSID"),
                                         LOCALIZE("SSID_TABLE_5GHZ_SECTION"), LOCALIZE("SSID_TABLE_NO_SSID")};
    for (int64_t row = 0; row < 4; ++row) {
        SSIDTableViewCell* cell = cellAt(row);
        EXPECT_EQ(cell->getSsidLabel()->getString(), texts[static_cast<size_t>(row)]) << row;
        EXPECT_EQ(cell->getSsidLabel()->getOpacity(), 255);
        EXPECT_EQ(cell->getBssidLabel()->getOpacity(), 0);
        EXPECT_TRUE(cell->getColumnSeparators().empty());
    }
    EXPECT_EQ(cellAt(0)->getSsidLabel()->getTextColor(), kite::Color4B::BLACK);
    EXPECT_EQ(cellAt(1)->getSsidLabel()->getTextColor(), kite::Color4B::WHITE);
}

// The row lists hold indices into the copied list, not access points. Of the four added, 0 and 2
// are on 2.4 GHz and 1 is on 5 GHz; number 3, on 6 GHz, is in neither list. Two headers and three
// networks make five rows. Switching the spectrum band swaps the two sections but keeps the list
// order within them.
TEST_F(SSIDTableLayerTest, RowsIndexTheBandsInListOrderWithTheShownBandFirst)
{
    add(network("a24", 1));
    add(network("b5", 2, AccessPoint::Band5Ghz, 36));
    add(network("c24", 3));
    add(network("d6", 4, AccessPoint::Band6Ghz, 5));
    reload(*table);
    ASSERT_EQ(table->numberOfCellsInTableView(table->getTableView()), 5);
    EXPECT_EQ(table->rows().first, (std::vector<size_t>{0, 2}));
    EXPECT_EQ(table->rows().second, (std::vector<size_t>{1}));
    EXPECT_EQ(cellAt(1)->getSsidLabel()->getString(), "a24");
    EXPECT_EQ(cellAt(2)->getSsidLabel()->getString(), "c24");
    EXPECT_EQ(cellAt(4)->getSsidLabel()->getString(), "b5");

    state.spectrumSettings.band = SpectrumBand::Ghz5;
    reload(*table);
    EXPECT_EQ(cellAt(0)->getSsidLabel()->getString(), LOCALIZE("SSID_TABLE_5GHZ_SECTION"));
    EXPECT_EQ(cellAt(1)->getSsidLabel()->getString(), "b5");
    EXPECT_EQ(cellAt(2)->getSsidLabel()->getString(), LOCALIZE("SSID_TABLE_2_4GHZ_SECTION"));
    EXPECT_EQ(cellAt(3)->getSsidLabel()->getString(), "a24");
    // Past the end is no row at all.
    EXPECT_EQ(table->rows().at(5).kind, Kind::None);
    // A negative row must be handled as well as one past the end, since rows are signed.
    EXPECT_EQ(table->rows().at(-1).kind, Kind::None);
}

// The list is emptied under the mutex behind the table's back. The old name must still be readable
// from the copy, and only the next reload may replace it with the notice.
TEST_F(SSIDTableLayerTest, TheRowsShowTheCopyTakenAtTheReloadNotTheLiveList)
{
    add(network("kept", 1));
    reload(*table);
    lockMutexPolling(state.accessPointMutex);
    state.clearAccessPoints();
    state.accessPointMutex.unlock();
    EXPECT_EQ(cellAt(1)->getSsidLabel()->getString(), "kept");
    reload(*table);
    EXPECT_EQ(cellAt(1)->getSsidLabel()->getString(), LOCALIZE("SSID_TABLE_NO_SSID"));
}

// The level is rounded to whole dBm, -71.4 to -71. A second channel above makes the primary the
// lower half of the 40 MHz, hence the lower mark after the 6. The mode text comes from the
// protocols network() sets, joined by a slash.
TEST_F(SSIDTableLayerTest, FillWritesEveryColumnOfAnAccessPoint)
{
    AccessPoint* ap = network("Cafe", 0x5e, AccessPoint::Band24Ghz, 6, -71.4f);
    ap->widthMhz = 40;
    ap->secondaryChannel = AccessPoint::SecondaryAbove;
    ap->seenCount = 12;
    SSIDTableViewCell* cell = filled(ap);
    EXPECT_EQ(cell->getSecurityLabel()->getString(), LOCALIZE("SSID_SECURITY_WPA2"));
    EXPECT_EQ(cell->getLockIcon()->getOpacity(), 255);
    EXPECT_EQ(cell->getModeLabel()->getString(), LOCALIZE("SSID_MODE_G") + "/" + LOCALIZE("SSID_MODE_N"));
    EXPECT_EQ(cell->getSsidLabel()->getString(), "Cafe");
    EXPECT_EQ(cell->getRssiLabel()->getString(), "-71 dBm");
    EXPECT_EQ(cell->getBssidLabel()->getString(), "[00:1a:2b:3c:4d:5e]");
    EXPECT_EQ(cell->getChannelLabel()->getString(), "6" + LOCALIZE("SSID_BAND_LOWER"));
    EXPECT_EQ(cell->getFrequencyLabel()->getString(), "2.437");
    EXPECT_EQ(cell->getCountLabel()->getString(), "12");
}

// Channel 14 has its own frequency, 2.484 GHz, off the 5 MHz grid of the others, while channel 0
// reads 0.000. Security 1 shows a lock only when a cipher is set, as the second and third cases
// differ in that and not in the security text. An unknown security value gives a question mark but
// keeps the lock. The 6 GHz case has no upper or lower mark despite its 40 MHz, and its frequency
// reads 0.000.
TEST_F(SSIDTableLayerTest, FillCoversTheEdgesOfEachColumn)
{
    struct Case {
        int32_t band;
        uint16_t channel;
        int32_t width;
        int32_t secondary;
        int32_t security;
        int32_t cipher;
        uint8_t protocols;
        std::string channelText;
        const char* frequency;
        bool lock;
        std::string securityText;
        std::string mode;
    };
    const std::string upper = LOCALIZE("SSID_BAND_UPPER");
    const std::string lower = LOCALIZE("SSID_BAND_LOWER");
    const std::vector<Case> cases{
        {0, 14, 20, 0, 0, 0, 0, "14", "2.484", false, LOCALIZE("SSID_SECURITY_OPEN"), ""},
        {0, 0, 20, 0, 1, 0, AccessPoint::ProtocolB, "0", "0.000", false, LOCALIZE("SSID_SECURITY_WPS"),
         LOCALIZE("SSID_MODE_B")},
        {0, 11, 40, 2, 1, 1, 0, "11" + upper, "2.462", true, LOCALIZE("SSID_SECURITY_WPS"), ""},
        {1, 36, 40, 1, 7, 0, AccessPoint::ProtocolA | AccessPoint::ProtocolAx, "36" + lower, "5.180", true, "?",
         LOCALIZE("SSID_MODE_A") + "/" + LOCALIZE("SSID_MODE_AX")},
        {2, 5, 40, 1, 2, 2, AccessPoint::ProtocolAx, "5", "0.000", true, LOCALIZE("SSID_SECURITY_WEP"),
         LOCALIZE("SSID_MODE_AX")},
    };
    for (const Case& c : cases) {
        lockMutexPolling(state.accessPointMutex);
        // filled() reads index 0, so the access point of the previous case has to go first.
        state.clearAccessPoints();
        state.accessPointMutex.unlock();
        AccessPoint* ap = network("", 1, c.band, c.channel);
        ap->widthMhz = c.width;
        ap->secondaryChannel = c.secondary;
        ap->security = c.security;
        ap->cipher = c.cipher;
        ap->protocols = c.protocols;
        SSIDTableViewCell* cell = filled(ap);
        EXPECT_EQ(cell->getChannelLabel()->getString(), c.channelText);
        EXPECT_EQ(cell->getFrequencyLabel()->getString(), c.frequency) << c.channelText;
        EXPECT_EQ(cell->getLockIcon()->getOpacity(), c.lock ? 255 : 0) << c.channelText;
        EXPECT_EQ(cell->getSecurityLabel()->getString(), c.securityText) << c.channelText;
        EXPECT_EQ(cell->getModeLabel()->getString(), c.mode) << c.channelText;
        EXPECT_EQ(cell->getSsidLabel()->getString(), localize("SSID_LAYER_HIDDEN_SSID")) << "a hidden network";
    }
}

// Uses the cell the table lays out for row 1, the first below the header, because the gaps depend
// on the table's own column widths. The boxes can be compared directly, as the elements are all
// children of the cell.
TEST_F(SSIDTableLayerTest, EachTextOfARowEndsAGapBeforeTheNextBegins)
{
    // The widest level and the widest digits of an address, laid out in the
    // table's own columns.
    AccessPoint* ap = network("Cafe", 0xdd, AccessPoint::Band24Ghz, 11, -100.0f);
    ap->bssid = {0xdd, 0xdd, 0xdd, 0xdd, 0xdd, 0xdd};
    ap->widthMhz = 40;
    ap->secondaryChannel = AccessPoint::SecondaryBelow;
    ap->seenCount = 9999;
    add(ap);
    reload(*table);
    SSIDTableViewCell* cell = cellAt(1);
    ASSERT_EQ(cell->getRssiLabel()->getString(), "-100 dBm");
    const struct {
        const char* name;
        kite::Node* node;
    } inOrder[] = {
        {"security", cell->getSecurityLabel()},   {"mode", cell->getModeLabel()},
        {"signal bar", cell->getSignalBar()},     {"level", cell->getRssiLabel()},
        {"BSSID", cell->getBssidLabel()},         {"channel", cell->getChannelLabel()},
        {"frequency", cell->getFrequencyLabel()}, {"count", cell->getCountLabel()},
    };
    constexpr float minimumGap = 4.0f;
    // Compares neighbours, so eight nodes give seven pairs and the loop stops one short of the
    // end. Equality with the minimum gap passes.
    for (size_t i = 0; i + 1 < std::size(inOrder); ++i) {
        const kite::Rect left = inOrder[i].node->getBoundingBox();
        const kite::Rect right = inOrder[i + 1].node->getBoundingBox();
        EXPECT_GE(right.getMinX() - left.getMaxX(), minimumGap)
            << inOrder[i].name << " ends at " << left.getMaxX() << ", " << inOrder[i + 1].name << " begins at "
            << right.getMinX();
    }
}

// The expected lengths follow two straight lines: from 10 percent at -90 to 50 at -60, so 30 at
// -75, then up to 100 at -30, so 75 at -45. Levels under -90 stay at 10, which keeps a stub of the
// bar visible. Green rises to 255 over the lower half, then red falls over the upper; halfway
// along either, the moving part is 127. A level that is not a number shows as full and green.
TEST_F(SSIDTableLayerTest, TheSignalBarRunsRedToGreenOverMinusNinetyToMinusThirty)
{
    struct Case {
        float level;
        float percent;
        kite::Color3B colour;
    };
    const std::vector<Case> cases{
        {-95.0f, 10.0f, {255, 0, 0}},         {-90.0f, 10.0f, {255, 0, 0}},   {-75.0f, 30.0f, {255, 127, 0}},
        {-60.0f, 50.0f, {255, 255, 0}},       {-45.0f, 75.0f, {127, 255, 0}}, {-30.0f, 100.0f, {0, 255, 0}},
        {std::nanf(""), 100.0f, {0, 255, 0}},
    };
    for (const Case& c : cases) {
        lockMutexPolling(state.accessPointMutex);
        state.clearAccessPoints();
        state.accessPointMutex.unlock();
        SSIDTableViewCell* cell = filled(network("x", 1, AccessPoint::Band24Ghz, 6, c.level));
        EXPECT_NEAR(cell->getSignalBar()->getPercent(), c.percent, 1e-3f) << c.level;
        EXPECT_EQ(cell->getSignalBar()->getColor(), c.colour) << c.level;
    }
}

// The copy holds one access point, so index 1 is the first one out of range. The fill must return
// without touching the cell, not blank it.
TEST_F(SSIDTableLayerTest, AnIndexPastTheCopyLeavesTheCellAsItWas)
{
    SSIDTableViewCell* cell = filled(network("one", 1));
    table->fillAccessPointCell(*cell, 1);
    EXPECT_EQ(cell->getSsidLabel()->getString(), "one");
}

// The clicks run on one state and build on each other, so their order matters. A click on a new
// column picks its starting order, descending for the level and ascending for the channel and the
// address; a second click on the same column flips it.
TEST_F(SSIDTableLayerTest, HeaderClicksChooseTheKeyAndFlipTheOrder)
{
    struct Click {
        Criteria clicked;
        Criteria criteria;
        Order order;
    };
    state.spectrumSettings.ssidSortCriteria = Criteria::Ssid;
    state.spectrumSettings.ssidSortOrder = Order::Ascending;
    const std::vector<Click> clicks{
        {Criteria::Level, Criteria::Level, Order::Descending},
        {Criteria::Level, Criteria::Level, Order::Ascending},
        {Criteria::Channel, Criteria::Channel, Order::Ascending},
        {Criteria::Channel, Criteria::Channel, Order::Descending},
        {Criteria::Bssid, Criteria::Bssid, Order::Ascending},
    };
    // In the order of the header buttons: the position found here picks the button to tap, and
    // titleKeys below must be in the same order.
    const std::vector<Criteria> columns{Criteria::Security,  Criteria::Protocol, Criteria::Ssid,
                                        Criteria::Level,     Criteria::Bssid,    Criteria::Channel,
                                        Criteria::Frequency, Criteria::SeenCount};
    const std::vector<const char*> titleKeys{"SSID_TABLE_HEADER_SECURITY",  "SSID_TABLE_HEADER_MODE",
                                             "SSID_TABLE_HEADER_SSID",      "SSID_TABLE_HEADER_RSSI",
                                             "SSID_TABLE_HEADER_BSSID",     "SSID_TABLE_HEADER_CHANNEL",
                                             "SSID_TABLE_HEADER_FREQUENCY", "SSID_TABLE_HEADER_COUNT"};
    for (const Click& click : clicks) {
        const auto column =
            static_cast<size_t>(std::find(columns.begin(), columns.end(), click.clicked) - columns.begin());
        // Lowered before each tap, so that finding it raised afterwards can only be due to this
        // click.
        state.ssidTableNeedsReload = false;
        tapCentreOf(table->getHeaderButtons().at(static_cast<int64_t>(column)));
        EXPECT_EQ(state.spectrumSettings.ssidSortCriteria, click.criteria);
        EXPECT_EQ(state.spectrumSettings.ssidSortOrder, click.order);
        EXPECT_TRUE(state.ssidTableNeedsReload);
        // The titles are checked after the reload, in which the table brings them in line with the
        // sort settings.
        reload(*table);
        const std::string mark = click.order == Order::Ascending ? "+" : "-";
        for (size_t i = 0; i < columns.size(); ++i) {
            const std::string title = table->getHeaderButtons().at(static_cast<int64_t>(i))->getTitleText();
            // Demands the mark on the sorted column and on no other, so the mark of the previous
            // column must have gone. This relies on no translated title ending in a plus or minus
            // itself.
            EXPECT_EQ(title.back() == '+' || title.back() == '-', i == column) << title;
        }
        EXPECT_EQ(table->getHeaderButtons().at(static_cast<int64_t>(column))->getTitleText(),
                  LOCALIZE(titleKeys[column]) + mark);
    }
}

TEST_F(SSIDTableLayerTest, TheInfoLabelCountsTheNetworksAndTheScans)
{
    add(network("a", 1));
    add(network("b", 2));
    state.ssidScanCount = 7;
    reload(*table);
    EXPECT_EQ(table->getInfoLabel()->getString(), LOCALIZE_FORMAT("SSID_TABLE_INFO_LABEL", "%d %d", 2, 7));
    // Put back by hand, so that the 7 does not stay in the state after the test.
    state.ssidScanCount = 0;
}

TEST_F(SSIDTableLayerTest, TheClearButtonEmptiesTheListUnderItsLock)
{
    add(network("a", 1));
    tapCentreOf(table->getTopButton());
    lockMutexPolling(state.accessPointMutex);
    EXPECT_TRUE(state.accessPoints.empty());
    state.accessPointMutex.unlock();
}

// The eight columns share 960 - 10 - 20 = 930 points. The small tolerance allows for rounding in
// the float sum, and the view of the rows must be exactly as wide as its columns.
TEST_F(SSIDTableLayerTest, ColumnsFillThePanelWidth)
{
    const std::vector<float>& widths = table->getColumnWidths();
    ASSERT_EQ(widths.size(), 8u);
    float sum = 0.0f;
    for (float w : widths) {
        EXPECT_GT(w, 0.0f);
        sum += w;
    }
    // The visible 960 points less 5 on each side and 10 inside.
    EXPECT_NEAR(sum, 960.0f - 10.0f - 20.0f, 1e-3f);
    EXPECT_FLOAT_EQ(table->getTableView()->getViewSize().width, sum);
}

// The scroll offset is measured from the bottom of the content, so a longer list moves every row
// unless the offset is corrected. Ten rows added at the end must lower it by ten row heights.
// Starting halfway keeps the view off both ends, where the offset is at its limits.
TEST_F(SSIDTableLayerTest, AReloadKeepsTheVisibleRowsWhenRowsAreAddedAtTheEnd)
{
    for (uint8_t i = 0; i < 40; ++i)
        add(network("n" + std::to_string(i), i));
    reload(*table);
    kite::extension::TableView* view = table->getTableView();
    const kite::Vec2 halfway{0.0f, view->minContainerOffset().y / 2.0f};
    view->setContentOffset(halfway);
    for (uint8_t i = 40; i < 50; ++i)
        add(network("n" + std::to_string(i), i));
    reload(*table);
    // Ten rows more above the view's bottom: the rows at the top stay put.
    EXPECT_FLOAT_EQ(view->getContentOffset().y, halfway.y - 10.0f * SSIDTableLayer::rowHeight);
}

} // namespace
