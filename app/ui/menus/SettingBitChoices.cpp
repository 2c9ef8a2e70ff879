/*
 * Holds the tables of the graticule and alert choices and the arithmetic on them. Nothing here
 * keeps state: the caller passes in the current choice and the stored bits and keeps what comes
 * back.
 */
#include "ui/menus/SettingBitChoices.h"

#include "state/AppState.h"

namespace {

bool isChoice(const SettingBitChoices& table, int choice) { return choice >= 0 && choice < table.count; }

} // namespace

// The entry with all bits has to stay first, because pressed treats choice 0 as the whole set.
const SettingBitChoices graticuleChoices{AppState::allGraticuleBits,
                                         6,
                                         {{{AppState::allGraticuleBits, "SETTINGS_GRATICULE_ALL"},
                                           {1, "SETTINGS_GRATICULE_CROSSHAIRS"},
                                           {2, "SETTINGS_GRATICULE_MAJOR_TICS"},
                                           {4, "SETTINGS_GRATICULE_MINOR_TICS"},
                                           {8, "SETTINGS_GRATICULE_MAJOR_GRID"},
                                           {16, "SETTINGS_GRATICULE_MINOR_GRID"}}},
                                         "SETTINGS_GRATICULE_NONE"};

// Only three of the six array places are filled; count keeps the empty ones out of reach.
const SettingBitChoices alertChoices{AppState::allAlertBits,
                                     3,
                                     {{{AppState::allAlertBits, "SETTINGS_ALERTS_ALL"},
                                       {1, "SETTINGS_ALERTS_ON_STARTUP"},
                                       {2, "SETTINGS_ALERTS_ON_DISCONNECT"}}},
                                     "SETTINGS_ALERTS_NONE"};

int SettingBitChoices::stepped(int choice, int step) const
{
    // The remainder keeps the sign of the sum: with 6 choices, stepping back from 0 gives -1,
    // which becomes 5.
    const int next = (choice + step) % count;
    return next < 0 ? next + count : next;
}

const char* SettingBitChoices::titleKey(int choice) const
{
    return isChoice(*this, choice) ? choices[static_cast<size_t>(choice)].titleKey : otherTitleKey;
}

bool SettingBitChoices::isSelected(int choice, int32_t stored) const
{
    if (!isChoice(*this, choice))
        return false;
    const int32_t bits = choices[static_cast<size_t>(choice)].bits;
    return (stored & bits) == bits;
}

int32_t SettingBitChoices::pressed(int choice, int32_t stored) const
{
    if (!isChoice(*this, choice))
        return stored;
    // A partly set value is filled first; only a full one is cleared.
    if (choice == 0)
        return (stored & allBits) == allBits ? 0 : allBits;
    // Stored 5 with the choice of bit 4 becomes 1, and a second press gives 5 again.
    return stored ^ choices[static_cast<size_t>(choice)].bits;
}
