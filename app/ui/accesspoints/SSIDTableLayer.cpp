/*
 * Shows the access points as a table with one section per band, the band in use first. init builds
 * the frame, the info label and the columns. After that entries_ holds the data, rebuildRowIndex
 * sorts its indexes into two sections, and tableCellAtIndex turns a table row into a title, a
 * notice or an entry. layoutEntry places an entry's parts and fillAccessPointCell writes their
 * contents. Clicks on a header change only the shared settings and ask for a reload.
 */
#include "ui/accesspoints/SSIDTableLayer.h"

#include "2d/Label.h"
#include "base/RefHolding.h"
#include "records/StateLock.h"
#include "services/AppFiles.h"
#include "services/Localization.h"
#include "state/AppState.h"
#include "ui/ImageView.h"
#include "ui/LoadingBar.h"
#include "ui/accesspoints/AccessPointTablesHost.h"
#include "ui/accesspoints/AccessPointTexts.h"
#include "ui/accesspoints/HeaderSort.h"
#include "ui/accesspoints/SSIDTableViewCell.h"
#include "ui/views/common/LayerFactory.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

namespace texts = accesspoint_texts;
using Criteria = SpectrumSettings::SSIDSortCriteria;

namespace {

namespace ssid_table_column {
// Indexes into the column widths, so the order must match ssidTableColumns. The last value, count,
// is the CNT. column itself with index 7 and not the number of columns.
enum Index : size_t { security, mode, ssid, rssi, bssid, channel, frequency, count };
}

const std::vector<AccessPointPanel::Column> ssidTableColumns{
    {"SEC.", "SSID_TABLE_HEADER_SECURITY", Criteria::Security},
    {"MODE", "SSID_TABLE_HEADER_MODE", Criteria::Protocol},
    {"SSID", "SSID_TABLE_HEADER_SSID", Criteria::Ssid},
    {"RSSI", "SSID_TABLE_HEADER_RSSI", Criteria::Level},
    {"BSSID", "SSID_TABLE_HEADER_BSSID", Criteria::Bssid},
    {"CH.", "SSID_TABLE_HEADER_CHANNEL", Criteria::Channel},
    {"FREQ", "SSID_TABLE_HEADER_FREQUENCY", Criteria::Frequency},
    {"CNT.", "SSID_TABLE_HEADER_COUNT", Criteria::SeenCount},
};

constexpr float infoFontSize = 18.0f;

// The widest address the table can show: every digit the widest hex digit
// of the cell font.
float widestBssidWidth()
{
    float widest = 0.0f;
    // Measures a whole address for each digit, such as [aa:aa:aa:aa:aa:aa], so the brackets and
    // colons are part of the width.
    for (const char digit : std::string_view("0123456789abcdef")) {
        std::string text = "[";
        for (int octet = 0; octet < 6; ++octet)
            text += std::string(2, digit) + (octet < 5 ? ":" : "]");
        widest = std::max(widest, AccessPointPanel::textWidth(text, AccessPointPanel::cellFontSize));
    }
    return widest;
}

} // namespace

SSIDTableLayer* SSIDTableLayer::create() { return LayerFactory::make<SSIDTableLayer>(); }

SSIDTableLayer::~SSIDTableLayer() { kite::releaseAndClear(infoLabel_); }

bool SSIDTableLayer::init()
{
    if (!kite::Layer::init() || !buildFrame(LOCALIZE("SSID_TABLE_CLEAR_BUTTON")))
        return false;
    // Needs the button that buildFrame has made, as the info label stands one gap to its right.
    const kite::Rect clear = getTopButton()->getBoundingBox();
    // The table works without this label: if it cannot be made, init goes on and updateHeaders
    // skips it. The text is a first filling that updateHeaders replaces below.
    infoLabel_ = kite::Label::createWithTTF("Total Scans: 0", regularFontPath, infoFontSize);
    if (infoLabel_) {
        infoLabel_->retain();
        infoLabel_->setAnchorPoint({0.0f, 0.5f});
        infoLabel_->setPosition({clear.getMaxX() + gap, clear.getMidY()});
        addChild(infoLabel_);
    }
    // The address is centred with a gap on either side.
    const float bssidWidth =
        std::max(std::ceil(widestBssidWidth()) + 2.0f * gap, std::floor(textWidth("  BSSID⬆︎  ", headerFontSize)));
    // Widths follow the column order, but there are seven for eight columns. Adding or moving a
    // column means changing the enum, ssidTableColumns and this list together.
    buildColumns(ssidTableColumns,
                 {textWidth("  SEC.⬆︎  ", headerFontSize) * 1.5f, textWidth("  MODE.⬆︎  ", headerFontSize),
                  textWidth("  ZZZZZZZZZZZZZZZZZZZ ", headerFontSize), bssidWidth,
                  textWidth("  CH.⬆︎  ", headerFontSize), textWidth("  FREQ.⬆︎  ", headerFontSize),
                  textWidth("  CNT.⬆︎  ", headerFontSize)},
                 ssid_table_column::ssid);
    levelWidth_ = textWidth(" -XXX dBm", cellFontSize);
    updateHeaders();
    return true;
}

void SSIDTableLayer::updateHeaders()
{
    const AppState& state = *AppState::getInstance();
    if (infoLabel_) {
        infoLabel_->setString(LOCALIZE_FORMAT("SSID_TABLE_INFO_LABEL", "%d %d", static_cast<int>(entries_.size()),
                                              static_cast<int>(state.ssidScanCount)));
    }
    markHeaders(state.spectrumSettings.ssidSortCriteria, state.spectrumSettings.ssidSortOrder);
}

void SSIDTableLayer::onHeaderTouched(Criteria criterion)
{
    AppState& state = *AppState::getInstance();
    // Nothing is sorted here: the click goes into the shared sort settings, and the flag asks for
    // the reload.
    applyHeaderClick(state.spectrumSettings.ssidSortCriteria, state.spectrumSettings.ssidSortOrder, criterion);
    state.ssidTableNeedsReload = true;
}

void SSIDTableLayer::onTopButton()
{
    AppState& state = *AppState::getInstance();
    // The marker layer walks the same list under this mutex, so the list cannot be emptied in the
    // middle of its walk.
    lockMutexPolling(state.accessPointMutex);
    state.clearAccessPoints();
    state.accessPointMutex.unlock();
}

void SSIDTableLayer::onClose()
{
    // The function captures nothing and reads AppState afresh, so it does not depend on this layer
    // once the table is hidden.
    closeThrough([](AccessPointTablesHost& scene) {
        scene.hideSSIDTable();
        const AppState& state = *AppState::getInstance();
        const SpectrumSettings& settings = state.spectrumSettings;
        // Settings are requested again only when the SSID scan is on with a refresh time of
        // exactly 0 and no phases without a scan are counted; otherwise closing just hides the
        // table.
        if (!settings.ssidScanOn || settings.ssidRefreshSeconds != 0.0f || state.hardware.ssidWithoutScanPhases != 0)
            return;
        if (settings.viewMode == ViewMode::waterfall)
            scene.requestSettingsChange(true, false, false);
        else
            scene.requestSettingsChangeWithSsidScan(true, false, false);
    });
}

// rows_ holds positions in entries_, so it must be rebuilt whenever entries_ changes. Each section
// keeps the order of entries_. With the 5 GHz band in use, entries of 2.4, 5 and 2.4 GHz give
// first = {1} and second = {0, 2}. An entry of another band gets no row.
void SSIDTableLayer::rebuildRowIndex()
{
    rows_.clear();
    const bool fiveFirst = AppState::getInstance()->spectrumSettings.band == SpectrumBand::Ghz5;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const int32_t band = entries_[i].band;
        if (band == AccessPoint::Band24Ghz)
            (fiveFirst ? rows_.second : rows_.first).push_back(i);
        else if (band == AccessPoint::Band5Ghz)
            (fiveFirst ? rows_.first : rows_.second).push_back(i);
    }
}

kite::extension::TableViewCell* SSIDTableLayer::tableCellAtIndex(kite::extension::TableView* table, int64_t row)
{
    SSIDTableViewCell* cell = prepareCell(table);
    if (!cell)
        return nullptr;
    const SectionedRows::Row at = rows_.at(row);
    const bool fiveFirst = AppState::getInstance()->spectrumSettings.band == SpectrumBand::Ghz5;
    switch (at.kind) {
    case SectionedRows::Kind::Header:
        // Must agree with the split in rebuildRowIndex. Section 0 is titled 2.4 GHz unless 5 GHz
        // comes first; section 1 is the reverse.
        showTitleRow(*cell,
                     LOCALIZE((at.section == 0) != fiveFirst ? "SSID_TABLE_2_4GHZ_SECTION" : "SSID_TABLE_5GHZ_SECTION"),
                     kite::Color4B::WHITE, kite::Color4B::BLACK);
        break;
    case SectionedRows::Kind::Notice:
        showTitleRow(*cell, LOCALIZE("SSID_TABLE_NO_SSID"), {0, 0, 0, 0}, kite::Color4B::WHITE);
        break;
    case SectionedRows::Kind::Entry:
    case SectionedRows::Kind::None:
        showEntryRow(*cell, at, {0, 0, 0, 0});
        break;
    }
    return cell;
}

void SSIDTableLayer::layoutEntry(SSIDTableViewCell& cell) const
{
    const float y = rowHeight / 2.0f;
    float lockWidth = 0.0f;
    if (kite::ui::ImageView* lock = cell.getLockIcon()) {
        // The opacity tells whether the lock shows at all, as fillAccessPointCell sets it to 0 for
        // none. It is read before the lock is placed and put back afterwards, so that placing it
        // cannot bring back a hidden lock.
        const uint8_t opacity = lock->getOpacity();
        lockWidth = lock->getContentSize().width;
        place(lock, {0.0f, 0.5f}, 0.0f, y);
        lock->setOpacity(opacity);
        const float height = lock->getContentSize().height;
        // Only shrinks, to leave 4 points of the row free: in a row of 30, an icon 52 high is
        // scaled by 26 / 52 = 0.5, and one of 20 keeps its size.
        lock->setScale(height > rowHeight - 4.0f ? (rowHeight - 4.0f) / height : 1.0f);
    }
    // Centred in what the lock leaves of the column: a lock 20 wide in a column of 100 puts the
    // text at 60, midway between 20 and 100. Without a lock icon it is the column's centre.
    place(cell.getSecurityLabel(), {0.5f, 0.5f}, (lockWidth + columnWidths_[ssid_table_column::security]) / 2.0f, y);
    place(cell.getModeLabel(), {0.5f, 0.5f}, columnCentre(ssid_table_column::mode), y);
    if (kite::Label* name = cell.getSsidLabel()) {
        // Shrunk on one line: wrapped, a long name would cover the next row.
        name->setOverflow(kite::Label::Overflow::SHRINK);
        name->enableWrap(false);
        name->setDimensions(columnWidths_[ssid_table_column::ssid], 0.0f);
        place(name, {0.0f, 0.5f}, columnLeft(ssid_table_column::ssid), y);
    }
    placeSignal(cell, ssid_table_column::rssi, levelWidth_);
    place(cell.getBssidLabel(), {0.5f, 0.5f}, columnCentre(ssid_table_column::bssid), y);
    // The last three columns are anchored at their right edge, so their figures line up at the
    // end.
    place(cell.getChannelLabel(), {1.0f, 0.5f}, columnRight(ssid_table_column::channel), y);
    place(cell.getFrequencyLabel(), {1.0f, 0.5f}, columnRight(ssid_table_column::frequency), y);
    place(cell.getCountLabel(), {1.0f, 0.5f}, columnRight(ssid_table_column::count), y);
}

void SSIDTableLayer::fillAccessPointCell(SSIDTableViewCell& cell, size_t index) const
{
    // An index past the entries leaves the cell's contents untouched.
    if (index >= entries_.size())
        return;
    const AccessPoint& ap = entries_[index];
    setText(cell.getSecurityLabel(), texts::securityText(ap.security));
    // Hidden through opacity and not removed, so the lock keeps its width in layoutEntry and the
    // security text stays in line from row to row.
    if (kite::ui::ImageView* lock = cell.getLockIcon())
        lock->setOpacity(texts::showsLock(ap) ? 255 : 0);
    setText(cell.getModeLabel(), texts::modeText(ap.protocols));
    fillSignal(cell, ap);
    setText(cell.getBssidLabel(), texts::bracketedBssid(ap.bssid));
    setText(cell.getChannelLabel(), texts::channelText(ap));
    setText(cell.getFrequencyLabel(), texts::frequencyText(ap));
    setText(cell.getCountLabel(), texts::countText(ap));
}
