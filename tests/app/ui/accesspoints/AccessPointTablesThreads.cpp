/*
 * Runs the access-point tables and markers on the main thread while a second thread merges scans
 * into the shared list and deletes records from it. Both sides take the access-point mutex around
 * their own use of the list, and an atomic flag and counter carry the stop request and the
 * progress. The second thread must be joined before the final marker count is compared with the
 * list.
 */
#include "AccessPointStage.h"

#include "extension/TableView.h"
#include "ui/accesspoints/SSIDLayer.h"
#include "ui/accesspoints/SSIDTableLayer.h"
#include "ui/accesspoints/SSIDUtilizationTableLayer.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

using accesspoints_test::AccessPointStage;
using accesspoints_test::network;

constexpr int mainRounds = 50;
constexpr int networksPerScan = 12;

class AccessPointTablesThreads : public AccessPointStage {};

// The controller's side: scans merged into the list and the oldest records
// deleted, as the scene's expiry does, all under the access-point lock.
void mergeAndAge(AppState& state, const std::atomic<bool>& stop, std::atomic<int>& scans)
{
    for (int round = 0; !stop; ++round) {
        auto* scanned = new std::vector<AccessPoint*>;
        for (int i = 0; i < networksPerScan; ++i) {
            // Each scan starts five ids after the last and covers twelve, so neighbouring scans
            // share seven: ids 0 to 11, then 5 to 16. The ids wrap at 40.
            const auto id = static_cast<uint8_t>((round * 5 + i) % 40);
            scanned->push_back(network("net" + std::to_string(id), id,
                                       id % 2 ? AccessPoint::Band5Ghz : AccessPoint::Band24Ghz, id % 2 ? 36 : 6,
                                       -40.0f - static_cast<float>(id)));
        }
        lockMutexPolling(state.accessPointMutex);
        state.mergeAccessPoints(scanned, false);
        // Round 3 deletes ids 3, 10, 17, 24, 31 and 38 where present, even if just merged.
        // Deleting inside the predicate works because it runs once per element and the pointer is
        // not followed again.
        std::erase_if(state.accessPoints, [round](AccessPoint* ap) {
            if (ap->bssid[5] % 7 != static_cast<uint8_t>(round % 7))
                return false;
            delete ap;
            return true;
        });
        state.accessPointMutex.unlock();
        // Frees the vector alone; the records in it were handed to the merge.
        delete scanned;
        ++scans;
    }
}

TEST_F(AccessPointTablesThreads, ScrollingReloadingAndDrawingMarkersWhileTheListIsMergedAndAged)
{
    SSIDTableLayer* table = SSIDTableLayer::create();
    SSIDUtilizationTableLayer* utilization = SSIDUtilizationTableLayer::create();
    ASSERT_NE(table, nullptr);
    ASSERT_NE(utilization, nullptr);
    stage.scene->addChild(table);
    stage.scene->addChild(utilization);
    // The markers glide every access point's displayed level in each frame.
    SSIDLayer* markers = SSIDLayer::create();
    ASSERT_NE(markers, nullptr);
    markers->setContentSize({720.0f, 300.0f});
    stage.scene->addChild(markers);

    std::atomic<bool> stop{false};
    std::atomic<int> scans{0};
    std::thread controller(mergeAndAge, std::ref(state), std::cref(stop), std::ref(scans));
    // Goes on past the fixed number of rounds until ten scans are done, so a slow second thread
    // still overlaps with the drawing.
    for (int round = 0; round < mainRounds || scans < 10; ++round) {
        // The other two rounds in three scroll and draw without a fresh reload, while the list may
        // have changed since the last one.
        if (round % 3 == 0) {
            reload(*table);
            reload(*utilization);
        }
        for (AccessPointPanel* panel :
             {static_cast<AccessPointPanel*>(table), static_cast<AccessPointPanel*>(utilization)}) {
            kite::extension::TableView* view = panel->getTableView();
            // The lowest offset is negative when the rows overflow the view and is held to 0 when
            // they fit. Ten rounds move from 0 to that end.
            const float low = std::min(view->minContainerOffset().y, 0.0f);
            view->setContentOffset({0.0f, low * static_cast<float>(round % 10) / 9.0f});
        }
        frame();
    }
    stop = true;
    controller.join();
    EXPECT_GE(scans.load(), 10);
    EXPECT_EQ(table->reloadCount(), utilization->reloadCount());
    // The list is still now, so a rebuild must give one marker for each 2.4 or 5 GHz record.
    markers->rebuildMarkers();
    lockMutexPolling(state.accessPointMutex);
    size_t drawable = 0;
    for (const AccessPoint* ap : state.accessPoints)
        drawable += ap->band == AccessPoint::Band24Ghz || ap->band == AccessPoint::Band5Ghz;
    state.accessPointMutex.unlock();
    EXPECT_EQ(markers->markerRecords().size(), drawable);
}

} // namespace
