/*
 * Shows the grades of one band's networks and lets the user edit the list of optimised ones. Rows
 * are drawn from entries_, optimised_ and the index in rows_, which rebuildRowIndex splits by that
 * list. A click in edit mode stores the network's address and the direction of the move, ask puts
 * the question, and the answer comes back through alertViewButtonClicked to commitPending, which
 * changes the shared slots under the access-point lock and reloads. The per-frame update serves
 * only the waiting notice.
 */
#include "ui/accesspoints/SSIDUtilizationTableLayer.h"

#include "2d/Label.h"
#include "2d/Repeat.h"
#include "2d/RotateActions.h"
#include "2d/Sprite.h"
#include "base/RefHolding.h"
#include "records/StateLock.h"
#include "services/AppFiles.h"
#include "services/Localization.h"
#include "state/AppState.h"
#include "ui/Button.h"
#include "ui/LoadingBar.h"
#include "ui/accesspoints/AccessPointTablesHost.h"
#include "ui/accesspoints/AccessPointTexts.h"
#include "ui/accesspoints/HeaderSort.h"
#include "ui/accesspoints/SSIDTableViewCell.h"
#include "ui/dialogs/AlertViewLayer.h"
#include "ui/views/common/LayerFactory.h"

#include <algorithm>

namespace texts = accesspoint_texts;
using Criteria = SpectrumSettings::SSIDSortCriteria;

namespace {

namespace utilization_column {
// Positions in utilizationColumns and columnWidths_; the order here and in that list must stay the
// same.
enum Index : size_t { ssid, rssi, channel, gradePercent, grade };
}

// The last two columns have no labels of their own in the row: the grade percentage is shown in
// the frequency label and the grade in the count label.
const std::vector<AccessPointPanel::Column> utilizationColumns{
    {"SSID", "SSID_TABLE_HEADER_SSID", Criteria::Ssid},
    {"RSSI", "SSID_TABLE_HEADER_RSSI", Criteria::Level},
    {"CHANNEL", "SSID_UTILIZATION_TABLE_HEADER_CHANNEL", Criteria::Channel},
    {"GRADE %", "SSID_UTILIZATION_TABLE_HEADER_GRADE_PERCENT", Criteria::Grade},
    {"GRADE", "SSID_UTILIZATION_TABLE_HEADER_GRADE", Criteria::UtilizationGrade},
};

// Half transparent, at 127 of 255, and used behind notice and entry rows in edit mode only.
constexpr kite::Color4B editingBackground{100, 100, 100, 127};
constexpr kite::Color4B clear{0, 0, 0, 0};
constexpr float gradingFontSize = 16.0f;
constexpr int indicatorZOrder = 10;

// Returns a sprite that the caller must release, or null when the image can't be loaded. It turns
// forever about its centre, one step of `degrees` every `seconds`; a negative angle turns it the
// other way. The caller sets the position.
kite::Sprite* wheel(kite::Node& parent, const char* image, float seconds, float degrees)
{
    kite::Sprite* sprite = kite::Sprite::create(image);
    if (!sprite)
        return nullptr;
    sprite->retain();
    sprite->setAnchorPoint({0.5f, 0.5f});
    sprite->runAction(kite::RepeatForever::create(kite::RotateBy::create(seconds, degrees)));
    parent.addChild(sprite, indicatorZOrder);
    return sprite;
}

} // namespace

SSIDUtilizationTableLayer* SSIDUtilizationTableLayer::create()
{
    return LayerFactory::make<SSIDUtilizationTableLayer>();
}

// An alert can still be on screen when the panel goes, so it is told to forget its delegate before
// the reference is dropped; otherwise its answer would reach a destroyed object.
SSIDUtilizationTableLayer::~SSIDUtilizationTableLayer()
{
    if (openAlert_)
        openAlert_->setDelegate(nullptr);
    kite::releaseAndClear(openAlert_);
    kite::releaseAndClear(titleLabel_);
    kite::releaseAndClear(gradingLabel_);
    kite::releaseAndClear(outerWheel_);
    kite::releaseAndClear(innerWheel_);
}

bool SSIDUtilizationTableLayer::init()
{
    if (!kite::Layer::init())
        return false;
    // Edit mode lives in the shared state, so it is reset here in case it was left on before this
    // panel was made.
    AppState::getInstance()->utilizationEditMode = false;
    // The button reads Edit from the start, and is as wide as the longer of
    // its two titles so that Done fits it too.
    const std::string editTitle = LOCALIZE("SSID_UTILIZATION_TABLE_EDIT_BUTTON");
    const std::string doneTitle = LOCALIZE("SSID_UTILIZATION_TABLE_DONE_BUTTON");
    const bool doneWider = textWidth(doneTitle, headerFontSize) > textWidth(editTitle, headerFontSize);
    if (!buildFrame(" " + (doneWider ? doneTitle : editTitle) + " "))
        return false;
    getTopButton()->setTitleText(editTitle);
    const kite::Rect edit = getTopButton()->getBoundingBox();
    const kite::Rect panel = panelRect();

    titleLabel_ = kite::Label::createWithTTF(LOCALIZE("SSID_UTILIZATION_TABLE_TITLE"), boldFontPath, titleFontSize);
    if (titleLabel_) {
        titleLabel_->retain();
        titleLabel_->setAnchorPoint({0.5f, 0.5f});
        titleLabel_->setPosition({panel.getMidX(), edit.getMidY()});
        addChild(titleLabel_);
    }
    gradingLabel_ =
        kite::Label::createWithTTF(LOCALIZE("SSID_UTILIZATION_TABLE_GRADING"), regularFontPath, gradingFontSize);
    if (gradingLabel_) {
        gradingLabel_->retain();
        gradingLabel_->setAnchorPoint({1.0f, 0.5f});
        gradingLabel_->setPosition({getCloseButton()->getBoundingBox().getMinX() - 5.0f, edit.getMidY()});
        addChild(gradingLabel_, indicatorZOrder);
    }
    // The wheels turn in opposite directions, the outer once in 1.5 seconds and the inner once in
    // 2.
    outerWheel_ = wheel(*this, "OuterWheel.png", 1.5f, 360.0f);
    innerWheel_ = wheel(*this, "InnerWheel.png", 2.0f, -360.0f);
    // Both wheels share a centre to the left of the label. With the label starting at 200 and an
    // outer wheel 40 wide, the centre is 200 - 20 - 5 = 175, which leaves a gap of 5.
    if (outerWheel_ && gradingLabel_) {
        const kite::Vec2 centre{gradingLabel_->getBoundingBox().getMinX() - outerWheel_->getContentSize().width / 2.0f -
                                    5.0f,
                                edit.getMidY()};
        outerWheel_->setPosition(centre);
        if (innerWheel_)
            innerWheel_->setPosition(centre);
    }

    // Four widths for five columns: the SSID column is passed by its index instead of a width. The
    // header texts are measured with padding and a sort arrow, so a marked header still fits.
    buildColumns(utilizationColumns,
                 {textWidth("ZZZZZZZZZZZZZZZZ", headerFontSize), textWidth("  CHANNEL⬆︎  ", headerFontSize),
                  textWidth("  GRADE %⬆︎  ", headerFontSize), textWidth("  GRADE⬆︎  ", headerFontSize)},
                 utilization_column::ssid);
    // Needed by layoutEntry, which hands it to placeSignal for every entry row.
    levelWidth_ = textWidth(" -XXX dBm", cellFontSize);
    updateHeaders();
    // Settles the notice before the first frame; the label and wheels are created visible and
    // would otherwise show even when nothing is being waited for.
    updateWaitingIndicator();
    scheduleUpdate();
    return true;
}

void SSIDUtilizationTableLayer::update(float dt)
{
    kite::Layer::update(dt);
    updateWaitingIndicator();
}

// Waiting needs a running scan and one of the two gradable bands: 99 sweeps show the notice, 100
// hide it. The trace lock is held just long enough to read the count.
void SSIDUtilizationTableLayer::updateWaitingIndicator()
{
    AppState& state = *AppState::getInstance();
    const SpectrumBand band = state.spectrumSettings.band;
    bool waiting = false;
    if (state.spectrumSettings.ssidScanOn && (band == SpectrumBand::Ghz2p4 || band == SpectrumBand::Ghz5)) {
        lockMutexPolling(state.traceMutex);
        waiting = state.bandData(band).sweeps.size() < gradingSweeps;
        state.traceMutex.unlock();
    }
    // The label's opacity doubles as the record of what is shown, so a frame without a change
    // touches no node.
    const uint8_t opacity = waiting ? 255 : 0;
    if (!gradingLabel_ || gradingLabel_->getOpacity() == opacity)
        return;
    for (kite::Node* node : {static_cast<kite::Node*>(gradingLabel_), static_cast<kite::Node*>(outerWheel_),
                             static_cast<kite::Node*>(innerWheel_)}) {
        if (node)
            node->setOpacity(opacity);
    }
}

void SSIDUtilizationTableLayer::updateHeaders()
{
    const SpectrumSettings& settings = AppState::getInstance()->spectrumSettings;
    markHeaders(settings.utilizationSortCriteria, settings.utilizationSortOrder);
}

// Changes this table's own sort settings and raises a flag; the rows are not reloaded here.
void SSIDUtilizationTableLayer::onHeaderTouched(Criteria criterion)
{
    AppState& state = *AppState::getInstance();
    applyHeaderClick(state.spectrumSettings.utilizationSortCriteria, state.spectrumSettings.utilizationSortOrder,
                     criterion);
    state.utilizationTableNeedsReload = true;
}

// The mode is switched off before the scene is asked to hide the table, since the shared state
// outlasts this layer.
void SSIDUtilizationTableLayer::onClose()
{
    AppState::getInstance()->utilizationEditMode = false;
    closeThrough([](AccessPointTablesHost& scene) { scene.hideUtilizationTable(); });
}

// isOptimised reads this copy, so drawing a row needs no lock on the shared slots.
void SSIDUtilizationTableLayer::snapshotExtras(const AppState& state) { optimised_ = state.ignoredBssids; }

// An address of zeros marks a free slot. A network with such an address would match any free slot,
// so it is ruled out explicitly.
bool SSIDUtilizationTableLayer::isOptimised(const AccessPoint& ap) const
{
    return std::find(optimised_.begin(), optimised_.end(), ap.bssid) != optimised_.end() && ap.bssid != Bssid{};
}

void SSIDUtilizationTableLayer::rebuildRowIndex()
{
    rows_.clear();
    const bool twoPointFour = AppState::getInstance()->spectrumSettings.band == SpectrumBand::Ghz2p4;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const AccessPoint& ap = entries_[i];
        if ((ap.band == AccessPoint::Band24Ghz) != twoPointFour)
            continue;
        (isOptimised(ap) ? rows_.first : rows_.second).push_back(i);
    }
}

kite::extension::TableViewCell* SSIDUtilizationTableLayer::tableCellAtIndex(kite::extension::TableView* table,
                                                                            int64_t row)
{
    SSIDTableViewCell* cell = prepareCell(table);
    if (!cell)
        return nullptr;
    const AppState& state = *AppState::getInstance();
    const kite::Color4B background = state.utilizationEditMode ? editingBackground : clear;
    const SectionedRows::Row at = rows_.at(row);
    switch (at.kind) {
    case SectionedRows::Kind::Header: {
        const SpectrumBand band = state.spectrumSettings.band;
        // The optimisation section's title is the same for every band; the second section names
        // the band, with a general title for anything but the two known ones.
        const char* key = at.section == 0                ? "SSID_UTILIZATION_TABLE_OPTIMIZATION_SECTION"
                          : band == SpectrumBand::Ghz2p4 ? "SSID_UTILIZATION_TABLE_2_4GHZ_SECTION"
                          : band == SpectrumBand::Ghz5   ? "SSID_UTILIZATION_TABLE_5GHZ_SECTION"
                                                         : "SSID_UTILIZATION_TABLE_SECTION";
        showTitleRow(*cell, LOCALIZE(key), kite::Color4B::WHITE, kite::Color4B::BLACK);
        break;
    }
    // An empty optimisation list tells the user how to fill it; an empty second section says there
    // are no networks.
    case SectionedRows::Kind::Notice:
        showTitleRow(*cell,
                     LOCALIZE(at.section == 0 ? "SSID_UTILIZATION_TABLE_PRESS_EDIT" : "SSID_UTILIZATION_TABLE_NO_SSID"),
                     background, kite::Color4B::WHITE);
        break;
    case SectionedRows::Kind::Entry:
    case SectionedRows::Kind::None:
        showEntryRow(*cell, at, background);
        break;
    }
    return cell;
}

// Places the parts of an entry around the middle of the row. The name is held to its column's
// width, which is what the shrinking works against; channel and grades are centred in theirs.
void SSIDUtilizationTableLayer::layoutEntry(SSIDTableViewCell& cell) const
{
    const float y = rowHeight / 2.0f;
    if (kite::Label* name = cell.getSsidLabel()) {
        // Shrunk on one line: wrapped, a long name would cover the next row.
        name->setOverflow(kite::Label::Overflow::SHRINK);
        name->enableWrap(false);
        name->setDimensions(columnWidths_[utilization_column::ssid], 0.0f);
        place(name, {0.0f, 0.5f}, 0.0f, y);
    }
    placeSignal(cell, utilization_column::rssi, levelWidth_);
    place(cell.getChannelLabel(), {0.5f, 0.5f}, columnCentre(utilization_column::channel), y);
    place(cell.getFrequencyLabel(), {0.5f, 0.5f}, columnCentre(utilization_column::gradePercent), y);
    place(cell.getCountLabel(), {0.5f, 0.5f}, columnCentre(utilization_column::grade), y);
}

// The index is a position in entries_, not a table row. The channel text depends on whether the
// network is on the optimisation list, so it must be filled from the same copy that rows_ was
// split by.
void SSIDUtilizationTableLayer::fillUtilizationCell(SSIDTableViewCell& cell, size_t index) const
{
    if (index >= entries_.size())
        return;
    const AccessPoint& ap = entries_[index];
    fillSignal(cell, ap);
    setText(cell.getChannelLabel(), texts::recommendationText(ap, isOptimised(ap)));
    const texts::GradeTexts grades = texts::gradeTexts(ap);
    setText(cell.getFrequencyLabel(), grades.percent);
    setText(cell.getCountLabel(), grades.letter);
}

// Every row is refreshed because its background depends on the mode, which therefore has to flip
// first. The lock is released by hand at the end, so a return added in between would leave it
// held.
void SSIDUtilizationTableLayer::toggleEditing()
{
    AppState& state = *AppState::getInstance();
    lockMutexPolling(state.accessPointMutex);
    state.utilizationEditMode = !state.utilizationEditMode;
    getTopButton()->setTitleText(LOCALIZE(state.utilizationEditMode ? "SSID_UTILIZATION_TABLE_DONE_BUTTON"
                                                                    : "SSID_UTILIZATION_TABLE_EDIT_BUTTON"));
    if (kite::extension::TableView* table = getTableView()) {
        const int64_t count = numberOfCellsInTableView(table);
        for (int64_t row = 0; row < count; ++row)
            table->updateCellAtIndex(row);
    }
    state.accessPointMutex.unlock();
}

// Headers and notices are ignored, as is an entry beyond the current copy. The address is kept
// rather than the row, because rows can move while the question is open.
void SSIDUtilizationTableLayer::tableCellTouched(kite::extension::TableView*, kite::extension::TableViewCell* cell)
{
    if (!cell || !AppState::getInstance()->utilizationEditMode)
        return;
    const SectionedRows::Row at = rows_.at(cell->getIdx());
    if (at.kind != SectionedRows::Kind::Entry || at.entry >= entries_.size())
        return;
    const AccessPoint& ap = entries_[at.entry];
    const std::string name = texts::ssidText(ap);
    pendingBssid_ = ap.bssid;
    // Section 1 holds the networks not on the list, so a click there adds; a click in section 0
    // removes.
    pendingIsAdd_ = at.section == 1;
    if (pendingIsAdd_) {
        ask(AlertViewLayer::create(LOCALIZE("SSID_UTILIZATION_TABLE_ADD_SSID_CONFIRM_TITLE"),
                                   LOCALIZE_FORMAT("SSID_UTILIZATION_TABLE_ADD_SSID_CONFIRM_MSG", "%s", name.c_str()),
                                   LOCALIZE("ALERTVIEW_CANCEL"),
                                   {LOCALIZE("SSID_UTILIZATION_TABLE_ADD_ALERT_BUTTON")}));
    } else {
        ask(AlertViewLayer::create(
            LOCALIZE("SSID_UTILIZATION_TABLE_REMOVE_SSID_CONFIRM_TITLE"),
            LOCALIZE_FORMAT("SSID_UTILIZATION_TABLE_REMOVE_SSID_CONFIRM_MSG", "%s", name.c_str()),
            LOCALIZE("ALERTVIEW_CANCEL"), {LOCALIZE("SSID_UTILIZATION_TABLE_REMOVE_ALERT_BUTTON")}));
    }
}

// Only the latest question may answer. An earlier alert loses its delegate before it is replaced,
// since its answer would now be applied to the newer pending network.
void SSIDUtilizationTableLayer::ask(AlertViewLayer* alert)
{
    if (!alert)
        return;
    if (openAlert_)
        openAlert_->setDelegate(nullptr);
    kite::assignRetained(openAlert_, alert);
    alert->setDelegate(this);
    alert->show();
}

// Button 0 is the confirming one; with any other index commitPending isn't reached and nothing
// changes. A failed commit brings up an error alert without a delegate, so closing that one does
// not lead back here.
void SSIDUtilizationTableLayer::alertViewButtonClicked(AlertViewLayer* alert, int buttonIndex)
{
    if (alert == openAlert_)
        kite::releaseAndClear(openAlert_);
    if (buttonIndex != 0 || commitPending())
        return;
    AlertViewLayer* error =
        AlertViewLayer::create(LOCALIZE(pendingIsAdd_ ? "SSID_UTILIZATION_TABLE_ADD_SSID_ERROR_ALERT_TITLE"
                                                      : "SSID_UTILIZATION_TABLE_REMOVE_SSID_ERROR_ALERT_TITLE"),
                               "", "", {LOCALIZE("ALERTVIEW_OK")});
    if (error)
        error->show();
}

bool SSIDUtilizationTableLayer::commitPending()
{
    // A search for the empty address would find a free slot and take it for a listed network.
    if (pendingBssid_ == Bssid{})
        return false;
    AppState& state = *AppState::getInstance();
    lockMutexPolling(state.accessPointMutex);
    auto& slots = state.ignoredBssids;
    const auto listed = std::find(slots.begin(), slots.end(), pendingBssid_);
    auto target = slots.end();
    // Adding reuses the network's own slot if it has one, so it is never listed twice and succeeds
    // even when the list is full; otherwise it takes the first free slot. With A, free, B in the
    // slots, adding C fills the second. Removing frees the slot in place and moves no other. No
    // slot found means failure: a full list when adding, an unlisted network when removing.
    if (pendingIsAdd_)
        target = listed != slots.end() ? listed : std::find(slots.begin(), slots.end(), Bssid{});
    else
        target = listed;
    const bool done = target != slots.end();
    // The reload runs while the lock is still held, and only after a change.
    if (done) {
        *target = pendingIsAdd_ ? pendingBssid_ : Bssid{};
        reloadData();
    }
    state.accessPointMutex.unlock();
    return done;
}
