// settings-edit: changes the stored settings of one configuration slot in the
// settings store of a home folder, through the application's own loading and
// saving, so the next run of morvane-scout with that --home starts with them.
//
//   settings-edit --home FOLDER [--slot N] [--trace-waves A,B,C]
//                 [--demo-model M] [--demo-signal S]
//
// --home      the folder given to morvane-scout --home; settings it does not
//             hold yet (a fresh folder) start from the defaults the
//             program's first launch writes there
// --slot      the configuration slot, 0 (the one the program starts with) to 3
// --trace-waves
//             the spectrum's three trace slots, each 0 none, 1 raw, 2 decay,
//             3 average, 4 max hold, 5 min hold or 6 heat map; e.g. 1,4,6
// --demo-model
//             the instrument model the demo plays, 0 to 6: Sondu, Sondu-Aria,
//             Sondu Tern, Sondu Marl, Sondu Sedge, Sondu Kelp, Sondu 6E
// --demo-signal
//             the demo's signal type, 0 to 10: 0 none, 1 Wi-Fi, 2 DECT,
//             3 DSSS; for the sub-GHz models 5 to 9 also pick the region
//             (China, Europe, Japan, Korea, Singapore) and 10 the 315 MHz band
//
// Without a change it only prints the slot's trace slots and demo. Exit status 0 when
// done, 1 when the store cannot be read, 2 for a wrong command line.

#include "CommandLine.h"
#include "records/UserDefaultStore.h"
#include "state/AppState.h"

#include <array>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* usage =
    "usage: settings-edit --home FOLDER [--slot N] [--trace-waves A,B,C] [--demo-model M] [--demo-signal S]\n";
constexpr int demoModelCount = 7;
constexpr int demoSignalCount = 11;

// A whole number from 0 to count - 1, written plainly.
std::optional<uint8_t> parseIndex(const std::string& text, int count)
{
    if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int value = std::stoi(text);
    return value < count ? std::optional<uint8_t>(static_cast<uint8_t>(value)) : std::nullopt;
}

std::optional<std::array<TraceWave, 3>> parseWaves(const std::string& text)
{
    std::array<TraceWave, 3> waves{};
    std::istringstream in(text);
    std::string item;
    size_t count = 0;
    while (std::getline(in, item, ',')) {
        if (count == waves.size() || item.size() != 1 || item[0] < '0' || item[0] > '6')
            return std::nullopt;
        waves[count++] = static_cast<TraceWave>(item[0] - '0');
    }
    if (count != waves.size() || (!text.empty() && text.back() == ','))
        return std::nullopt;
    return waves;
}

std::string describe(const std::array<TraceWave, 3>& waves)
{
    std::string text;
    for (TraceWave wave : waves) {
        if (!text.empty())
            text += ',';
        text += std::to_string(static_cast<int>(wave));
    }
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    CommandLine line;
    int slot = 0;
    std::optional<std::array<TraceWave, 3>> waves;
    std::optional<uint8_t> demoModel;
    std::optional<uint8_t> demoSignal;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (i + 1 == arguments.size()) {
            std::fprintf(stderr, "settings-edit: %s needs a value\n%s", argument.c_str(), usage);
            return 2;
        }
        const std::string& value = arguments[++i];
        bool usable = true;
        if (argument == "--home") {
            line.homeFolder = value;
        } else if (argument == "--slot") {
            usable = value.size() == 1 && value[0] >= '0' && value[0] <= '3';
            slot = usable ? value[0] - '0' : slot;
        } else if (argument == "--trace-waves") {
            waves = parseWaves(value);
            usable = waves.has_value();
        } else if (argument == "--demo-model") {
            demoModel = parseIndex(value, demoModelCount);
            usable = demoModel.has_value();
        } else if (argument == "--demo-signal") {
            demoSignal = parseIndex(value, demoSignalCount);
            usable = demoSignal.has_value();
        } else {
            usable = false;
        }
        if (!usable) {
            std::fprintf(stderr, "settings-edit: cannot use %s %s\n%s", argument.c_str(), value.c_str(), usage);
            return 2;
        }
    }
    if (line.homeFolder.empty()) {
        std::fprintf(stderr, "settings-edit: --home is needed\n%s", usage);
        return 2;
    }
    if (const std::string why = line.applyHomeFolder(); !why.empty()) {
        std::fprintf(stderr, "settings-edit: cannot use %s as the home folder: %s\n", line.homeFolder.c_str(),
                     why.c_str());
        return 1;
    }

    AppState& state = *AppState::getInstance();
    UserDefaultStore store;
    // A fresh home gets what the program's first launch would write there,
    // so that the edit is made on settings the program keeps.
    if (state.replaceIncompatibleSettings(store))
        std::printf("settings of every slot under %s set to their defaults\n", line.homeFolder.c_str());
    if (state.storedAppVersion(slot, store) < 0 || !state.loadConfiguration(slot, store)) {
        std::fprintf(stderr, "settings-edit: the settings of slot %d under %s cannot be read\n", slot,
                     line.homeFolder.c_str());
        return 1;
    }
    DemoSettings& demo = state.demoSettings;
    std::printf("slot %d trace waves: %s", slot, describe(state.spectrumSettings.traceWave).c_str());
    if (waves) {
        state.spectrumSettings.traceWave = *waves;
        std::printf(" -> %s", describe(*waves).c_str());
    }
    std::printf("\nslot %d demo model %d signal %d", slot, demo.demoModel, demo.demoScenario);
    if (demoModel)
        demo.demoModel = *demoModel;
    if (demoSignal)
        demo.demoScenario = *demoSignal;
    if (demoModel || demoSignal)
        std::printf(" -> model %d signal %d", demo.demoModel, demo.demoScenario);
    std::printf("\n");
    if (waves || demoModel || demoSignal)
        state.saveConfiguration(slot, store);
    return 0;
}
