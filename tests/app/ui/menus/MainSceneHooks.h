#pragma once

// What the menus' tests share of the main scene and the settings: the
// scene's link hooks noting each request as a line, and the working
// settings records as bytes.

#include "state/AppState.h"
#include "state/SettingsBlobs.h"
#include "ui/scene/main/MainScene.h"

#include <cstdint>
#include <string>
#include <vector>

namespace menus_test {

// "restart", or "change" / "scan" and the three flags as digits ("scan 110");
// the scans only when asked for.
inline void recordLinkRequests(MainScene& scene, std::vector<std::string>& calls, bool scans)
{
    const auto line = [&calls](const char* kind) {
        return [&calls, kind](bool resend, bool clear, bool keep) {
            calls.push_back(std::string(kind) + " " + std::to_string(resend) + std::to_string(clear) +
                            std::to_string(keep));
        };
    };
    scene.setConnectionRestart([&calls] { calls.push_back("restart"); });
    scene.setSettingsChangeRequest(line("change"));
    if (scans)
        scene.setSettingsChangeWithScanRequest(line("scan"));
}

// Every settings record of the working slot, byte for byte.
inline std::vector<uint8_t> settingsBytes(const AppState& state)
{
    std::vector<uint8_t> bytes;
    for (SettingsBlob blob :
         {recordBytes(state.commonSettings), recordBytes(state.spectrumSettings), recordBytes(state.cursors),
          recordBytes(state.powerSettings), recordBytes(state.demoSettings)})
        bytes.insert(bytes.end(), blob.begin(), blob.end());
    return bytes;
}

} // namespace menus_test
