/*
 * Puts the two access point tables and the connection popover on the scene and takes them off
 * again. A table is made when shown and released when hidden, and showing one takes the other down
 * first, with flags in AppState following along. A refresh sorts and reloads under the access
 * point lock. The popover is instead kept between showings: it fades in and out through actions,
 * and its two flags record whether it is shown and whether a fade is running.
 */
#include "ui/scene/main/MainScene.h"

#include "2d/FadeActions.h"
#include "2d/InstantActions.h"
#include "2d/Sequence.h"
#include "state/AppState.h"
#include "state/StateLocks.h"
#include "ui/accesspoints/SSIDTableLayer.h"
#include "ui/accesspoints/SSIDUtilizationTableLayer.h"
#include "ui/connection/ConnectionPopoverLayer.h"

namespace {

// Takes a table off the scene, lets go of it and clears its member.
template <typename T>
void removeTable(kite::Node& scene, T*& table)
{
    if (!table)
        return;
    // The member's own reference keeps the table alive through removeChild; it is given up only
    // afterwards, and the null member then lets addTable make a new one.
    scene.removeChild(table, true);
    table->release();
    table = nullptr;
}

// Makes a table, keeps it and puts it over the plots.
template <typename T>
void addTable(kite::Node& scene, T*& table)
{
    if (table)
        return;
    table = T::create();
    if (!table)
        return;
    // This reference is separate from the one the scene takes as parent, and removeTable gives it
    // back.
    table->retain();
    scene.addChild(table, MainScene::tableZOrder);
}

// Sorts the list (when asked) and reloads one table under the lock.
template <typename T>
void reloadTable(T* table, SpectrumSettings::SSIDSortCriteria criteria, SpectrumSettings::SSIDSortOrder order,
                 bool resort)
{
    if (!table)
        return;
    AppState& state = *AppState::getInstance();
    // Held to the end of the function, so the table reloads from the list in the order just
    // sorted.
    StateLocks locks(state, StateLocks::accessPoint);
    if (resort)
        state.sortAccessPointsUsingCriteria(criteria, order);
    table->reloadData();
}

} // namespace

void MainScene::dropSSIDTable() { removeTable(*this, ssidTableLayer_); }

void MainScene::dropUtilizationTable() { removeTable(*this, utilizationTableLayer_); }

void MainScene::hideSSIDTable()
{
    // Hiding also ends edit mode and zeroes the utilization results, so adaptToDesignSize, which
    // hides and shows an open table, resets them too.
    dropSSIDTable();
    AppState& state = *AppState::getInstance();
    state.utilizationEditMode = false;
    state.ssidTableShown = false;
    state.utilizationResults.fill(0);
}

void MainScene::showSSIDTable()
{
    if (utilizationTableLayer_) {
        dropUtilizationTable();
        AppState::getInstance()->utilizationTableShown = false;
    }
    addTable(*this, ssidTableLayer_);
    AppState::getInstance()->ssidTableShown = true;
}

void MainScene::hideUtilizationTable()
{
    dropUtilizationTable();
    AppState::getInstance()->utilizationTableShown = false;
}

void MainScene::showUtilizationTable()
{
    // Goes through hideSSIDTable rather than the bare drop, so that table's edit mode and results
    // are reset as well.
    if (ssidTableLayer_)
        hideSSIDTable();
    addTable(*this, utilizationTableLayer_);
    AppState::getInstance()->utilizationTableShown = true;
}

void MainScene::refreshSSIDTable(bool resort)
{
    const SpectrumSettings& settings = AppState::getInstance()->spectrumSettings;
    reloadTable(ssidTableLayer_, settings.ssidSortCriteria, settings.ssidSortOrder, resort);
}

void MainScene::refreshUtilizationTable(bool resort)
{
    const SpectrumSettings& settings = AppState::getInstance()->spectrumSettings;
    reloadTable(utilizationTableLayer_, settings.utilizationSortCriteria, settings.utilizationSortOrder, resort);
}

void MainScene::showConnectionPopover(bool animated)
{
    if (!connectionPopover_ || connectionPopoverShown_)
        return;
    connectionPopoverShown_ = true;
    connectionPopoverAnimating_ = true;
    if (!connectionPopover_->getParent())
        addChild(connectionPopover_, connectionPopoverZOrder);
    connectionPopover_->setOpacity(0);
    // Without animation the fade lasts 0 seconds but still runs as a sequence, so the same
    // callback clears the animating flag either way.
    connectionPopover_->runAction(
        kite::Sequence::create(kite::FadeTo::create(animated ? connectionFadeSeconds : 0.0f, 255),
                               kite::CallFunc::create([this] { connectionPopoverAnimating_ = false; }), nullptr));
}

void MainScene::hideConnectionPopover(bool animated)
{
    if (!connectionPopover_ || !connectionPopoverShown_)
        return;
    // Cleared when the fade starts, not when it ends, so a second hide during the fade returns
    // early.
    connectionPopoverShown_ = false;
    connectionPopoverAnimating_ = true;
    connectionPopover_->runAction(kite::Sequence::create(
        kite::FadeTo::create(animated ? connectionFadeSeconds : 0.0f, 0), kite::CallFunc::create([this] {
            // The popover stays ours, to be shown again.
            connectionPopoverAnimating_ = false;
            connectionPopover_->removeFromParentAndCleanup(true);
        }),
        nullptr));
}
