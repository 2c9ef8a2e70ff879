#pragma once

#include <array>
#include <cstdint>

// The settings menu's graticule and alert rows: "<" and ">" cycle through
// the choices of a bit set (choice 0 stands for every bit, the others for
// one bit each) and the middle button, titled by the choice, switches what
// the choice stands for.
struct SettingBitChoices {
    struct Choice {
        int32_t bits;
        const char* titleKey;
    };
    static constexpr int maxChoices = 6;

    int32_t allBits;
    int count;
    std::array<Choice, maxChoices> choices;
    // The title of a choice whose bits match none of the table.
    const char* otherTitleKey;

    // The next choice one step forward (step 1) or back (step -1), wrapping.
    int stepped(int choice, int step) const;
    // The localisation key of the choice's title.
    const char* titleKey(int choice) const;
    // Choice 0: every bit set; another: its bit set.
    bool isSelected(int choice, int32_t stored) const;
    // The bits after a press of the middle button: choice 0 sets every bit,
    // or clears them all when every one was set; another toggles its bit.
    int32_t pressed(int choice, int32_t stored) const;
};

// Crosshairs, major tics, minor tics, major grid, minor grid.
extern const SettingBitChoices graticuleChoices;
// Alerts on start-up and on disconnect.
extern const SettingBitChoices alertChoices;
