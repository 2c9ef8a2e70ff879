// The data log started and stopped from the settings menu while a scripted
// sub-GHz instrument streams: the CSV file it leaves reads back with
// Python's csv module.
#include "../../../support/MenusOnScene.h"
#include "DataFolder.h"
#include "MenuStage.h"

#include "../../../support/RunCommand.h"
#include "../../controller/ControllerHarness.h"

#include "protocols/AccessoryProtocolSonduS1G.h"
#include "services/DataLogFile.h"
#include "state/StateLocks.h"
#include "ui/Button.h"
#include "ui/menus/SettingsMenu.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

using kite::Rect;
using kite::test::python;
using kite::test::runCommand;
using menus_test::DataFolder;
using menus_test::MenuStage;

constexpr uint8_t discoverCode = 3;
constexpr uint8_t settingsCode = 2;
constexpr uint8_t streamControlCode = 6;

// One sub-GHz sweep of 256 levels, a slope from level 0 up.
std::vector<unsigned char> subGhzSweep(uint8_t first)
{
    std::vector<unsigned char> p(AccessoryProtocolSonduS1G::spectrumPacketLength, 0);
    p[0] = 0xAA;
    p[1] = 0xA0;
    for (unsigned i = 0; i < AccessoryProtocolSonduS1G::levelsPerSweep; ++i)
        p[4 + i] = static_cast<uint8_t>(first + i / 4);
    return p;
}

class SettingsMenuDataLogTest : public MenuStage {
protected:
    // A scene that left before may have sent the state to the background,
    // where no instrument is taken.
    void SetUp() override { state.inBackground = false; }
    void TearDown() override
    {
        controller->removeAllMenus();
        rig.reset();
        // The shared state's live history would otherwise stay open on a
        // file of a folder that is gone, refusing the next test's create.
        state.liveHistory->close();
        {
            StateLocks locks(state, StateLocks::all);
            state.resetSettings();
            state.resetAllTraces(false);
        }
        state.hardware = HardwareInfo{};
        state.deviceConnected = false;
        state.dataLogState = DataLogState::idle;
    }

    // The files with the extension in the folder the rig's controller writes
    // its logs to.
    std::vector<std::string> files(const std::string& extension) const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(rig->documents.path))
            if (entry.path().extension() == extension)
                names.push_back(entry.path().filename().string());
        return names;
    }

    void stream(int sweeps)
    {
        for (int k = 0; k < sweeps; ++k)
            rig->send(subGhzSweep(static_cast<uint8_t>(40 + k)));
        rig->settle();
    }

    DataFolder folder;
    std::unique_ptr<ControllerRig> rig = std::make_unique<ControllerRig>(11, false, true, &state);
};

TEST_F(SettingsMenuDataLogTest, ALogStartedFromTheMenuIsACsvFileThatPythonReads)
{
    ASSERT_TRUE(rig->state.liveHistory->create(folder.file("history.db")));
    state.spectrumSettings.band = SpectrumBand::SubGhz;
    rig->answer(discoverCode, subGhzDiscoverReply());
    rig->answer(settingsCode, settingsAck);
    rig->answer(streamControlCode, streamControlAck);
    ASSERT_TRUE(rig->attach());
    ASSERT_TRUE(rig->stepUntil(LinkState::awaitingData)) << describe(rig->trace);
    ASSERT_TRUE(state.deviceConnected);

    kite::test::showMenusOn(stage.scene);
    controller->showMenu(9, Rect(400, 0, 100, 75));
    frame();
    advance(0.6f);
    auto* menu = dynamic_cast<SettingsMenu*>(controller->getMenus().back());
    ASSERT_NE(menu, nullptr);
    kite::ui::Button* start = menu->findButton("dataStart");
    kite::ui::Button* stop = menu->findButton("dataStop");
    ASSERT_TRUE(start->isEnabled());
    tapCentreOf(start);
    ASSERT_EQ(state.dataLogState, DataLogState::startRequested);

    stream(3);
    ASSERT_TRUE(ControllerRig::waitUntil([&] { return state.dataLogState == DataLogState::logging; }));
    menu->setNeedsContentUpdate();
    frame();
    ASSERT_TRUE(stop->isEnabled());
    tapCentreOf(stop);
    EXPECT_EQ(state.dataLogState, DataLogState::stopRequested);
    stream(1);
    ASSERT_TRUE(ControllerRig::waitUntil([&] { return state.dataLogState == DataLogState::idle; }));
    EXPECT_FALSE(rig->dataLog.isOpen());

    const std::vector<std::string> logs = files(".csv");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].rfind("Tobrelin_", 0), 0u);
    // Rows as Python's csv reads them: the block's title, the info line, the
    // frequencies and one row per sweep, each a stamp and 256 levels.
    bool ok = false;
    const std::string script = "import csv, sys\n"
                               "rows = list(csv.reader(open(sys.argv[1], newline='')))\n"
                               "print(len(rows), rows[0], [len([c for c in r if c]) for r in rows[2:]])\n";
    const std::string out = runCommand(
        std::string(python()) + " -c \"" + script + "\" '" + (rig->documents.path / logs[0]).string() + "'", &ok);
    ASSERT_TRUE(ok) << out;
    EXPECT_EQ(out, "6 ['Spectrum'] [257, 257, 257, 257]\n");
}

} // namespace
