#pragma once

// The power view's menus over the main scene, whose settings-resend hook
// records each call, in the power display with an instrument connected or
// not. The settings records, the reference channel and the instrument's
// description are put back after each test.

#include "../../../support/MenusOnScene.h"
#include "MenuStage.h"

#include "../../AppDelegateTestSupport.h"

#include "state/SettingsBlobs.h"
#include "ui/Button.h"
#include "ui/dialogs/MenuLayer.h"
#include "ui/dialogs/PickerViewMenu.h"
#include "ui/scene/main/MainScene.h"

#include <cstdint>
#include <vector>

namespace menus_test {

class PowerViewMenuStage : public MenuStage {
protected:
    PowerViewMenuStage()
    {
        main->retain();
        main->setSettingsChangeRequest([this](bool resend, bool clear, bool keep) {
            resends.push_back({resend, clear, keep});
        });
        stage.scene->addChild(main);
        kite::test::showMenusOn(main);
        state.commonSettings.displayMode = DisplayMode::power;
    }
    ~PowerViewMenuStage() override
    {
        controller->removeAllMenus();
        kite::test::hideMenus();
        // No instrument to wait for as the scene leaves.
        state.deviceConnected = false;
        stage.scene->removeChild(main, true);
        main->release();
        state.clearPowerReference();
        state.liveChannel.clearLists();
        state.referenceChannel.settings = PowerChannelSettings::referenceDefaults();
        state.commonSettings = CommonSettings{};
        state.powerSettings = PowerSettings{};
        state.cursors = CursorSettings{};
        state.spectrumSettings = SpectrumSettings{};
        state.hardware = HardwareInfo{};
    }

    // An instrument of the power family with an attenuator of eight steps.
    void connectInstrument()
    {
        state.hardware.supportsPower = 1;
        state.hardware.supportsAttenuator = 1;
        state.hardware.attenuationSteps = {0, 5, 10, 15, 20, 25, 30, 35};
        state.hardware.attenuationStepCount = 8;
        state.deviceConnected = true;
    }

    // Opens the toolbar menu of the type as its button does and lets it
    // fade in.
    template <class Menu>
    Menu* open(int type)
    {
        controller->showMenu(type, kite::Rect(400, 0, 100, 75));
        frame();
        advance(0.6f);
        frame();
        return controller->getMenus().empty() ? nullptr : dynamic_cast<Menu*>(controller->getMenus().front());
    }

    // The picker a button pushed, shown.
    PickerViewMenu* shownPicker()
    {
        auto* picker = dynamic_cast<PickerViewMenu*>(controller->getMenus().back());
        frame();
        advance(0.6f);
        frame();
        return picker;
    }

    // Turns the shown picker's wheels to the rows and closes it, as a person
    // does; the menu below refreshes.
    void choose(const std::vector<int>& rows)
    {
        PickerViewMenu* picker = shownPicker();
        ASSERT_NE(picker, nullptr);
        turnAndChoose(picker, rows);
        controller->hideTopMenu(false);
        advance(0.1f);
        frame();
        frame();
    }

    // Every settings record of the slot and the reference channel's, byte for byte.
    std::vector<uint8_t> slotBytes() const
    {
        std::vector<uint8_t> bytes;
        for (SettingsBlob blob : {recordBytes(state.commonSettings), recordBytes(state.spectrumSettings),
                                  recordBytes(state.cursors), recordBytes(state.powerSettings),
                                  recordBytes(state.demoSettings), recordBytes(state.referenceChannel.settings)})
            bytes.insert(bytes.end(), blob.begin(), blob.end());
        return bytes;
    }

    static bool selected(kite::ui::Button* button)
    {
        return button->isEnabled() && button->getTitleColor() == MenuLayer::kTitleSelected;
    }

    struct Resend {
        bool resendSettings;
        bool clearTraces;
        bool keepAccessPoints;
    };

    ScratchHome home;
    MainScene* main = MainScene::create();
    std::vector<Resend> resends;
};

} // namespace menus_test
