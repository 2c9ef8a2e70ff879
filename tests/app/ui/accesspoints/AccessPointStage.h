#pragma once

// The access-point views' stage: the menus' stage (director, fonts, images,
// desktop class) plus an access-point list the test fills and settings it
// may change, all put back when the test ends.

#include "../menus/MenuStage.h"

#include "radio/AccessPoint.h"
#include "records/StateLock.h"
#include "state/AppState.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace accesspoints_test {

// A network as the tests write it: 2.4 GHz, 20 MHz, WPA2, seen once.
inline AccessPoint* network(const std::string& ssid, uint8_t lastBssidByte, int32_t band = AccessPoint::Band24Ghz,
                            uint16_t channel = 6, float levelDbm = -60.0f)
{
    auto* ap = new AccessPoint;
    ap->ssidLength = static_cast<uint8_t>(ssid.size());
    std::memcpy(ap->ssid.data(), ssid.data(), ssid.size());
    ap->bssid = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, lastBssidByte};
    ap->band = band;
    ap->channel = channel;
    ap->levelDbm = levelDbm;
    ap->animLevelDbm = levelDbm;
    ap->animTargetDbm = levelDbm;
    ap->animProgress = 1.0f;
    ap->widthMhz = 20;
    ap->security = AccessPoint::SecurityWpa2;
    ap->cipher = AccessPoint::CipherCcmp;
    ap->protocols = AccessPoint::ProtocolG | AccessPoint::ProtocolN;
    ap->seenCount = 1;
    ap->color = {200, 100, 50, 255};
    return ap;
}

class AccessPointStage : public menus_test::MenuStage {
protected:
    AccessPointStage()
    {
        lockMutexPolling(state.accessPointMutex);
        state.clearAccessPoints();
        state.ignoredBssids = {};
        state.siteEvaluationTarget = {};
        state.accessPointMutex.unlock();
    }
    ~AccessPointStage() override
    {
        lockMutexPolling(state.accessPointMutex);
        state.clearAccessPoints();
        state.ignoredBssids = {};
        state.siteEvaluationTarget = {};
        state.accessPointMutex.unlock();
        state.spectrumSettings = spectrumBefore;
        state.utilizationEditMode = false;
        state.amplitudeBottom = bottomBefore;
        state.amplitudeTop = topBefore;
        state.ssidTableNeedsReload = true;
        state.utilizationTableNeedsReload = true;
    }

    // Appends networks to the list, which owns them.
    void add(AccessPoint* ap)
    {
        lockMutexPolling(state.accessPointMutex);
        state.accessPoints.push_back(ap);
        state.accessPointMutex.unlock();
    }
    // Calls reloadData as the scene does, under the access-point lock.
    template <typename Table>
    void reload(Table& table)
    {
        lockMutexPolling(state.accessPointMutex);
        table.reloadData();
        state.accessPointMutex.unlock();
    }

    const SpectrumSettings spectrumBefore = state.spectrumSettings;
    const float bottomBefore = state.amplitudeBottom;
    const float topBefore = state.amplitudeTop;
};

} // namespace accesspoints_test
