#pragma once

#include "records/CommonSettings.h"
#include "records/CursorSettings.h"
#include "records/DemoSettings.h"
#include "records/PowerChannelSettings.h"
#include "records/PowerSettings.h"
#include "records/SpectrumSettings.h"

#include <cstdint>

// Where a record being checked comes from, as its warnings name it: a slot
// of the settings file or a settings row of a capture, which both come from
// outside and meet the same rules.
struct SettingsSource {
    // A slot of the settings file, the usual source.
    SettingsSource(int slot) : kind("Settings slot"), number(slot) {}
    SettingsSource(const char* kind, int64_t number) : kind(kind), number(number) {}
    const char* kind;
    int64_t number;
};

// Checks a record just read from `source`: every field outside
// the values the program can use (an enumeration's values, an index past the
// table it indexes, a float that is not finite or lies outside what the
// menus set) takes its default, with one warning naming the source, the record
// and the field. The other fields keep what was stored. Colours, reserved
// bytes and the trace-wave slots (any value outside 1-6 means none) hold no
// value that could be wrong. The waterfall's low threshold above its high
// one makes both take their defaults.
void checkStoredSettings(SettingsSource source, CursorSettings& record);
void checkStoredSettings(SettingsSource source, CommonSettings& record);
void checkStoredSettings(SettingsSource source, SpectrumSettings& record);
void checkStoredSettings(SettingsSource source, PowerSettings& record);
void checkStoredSettings(SettingsSource source, DemoSettings& record);
// Either power channel; name says which ("live channel", "reference channel")
// and defaults are that channel's.
void checkStoredSettings(SettingsSource source, PowerChannelSettings& record, const char* name,
                         const PowerChannelSettings& defaults);
// A bit set keeps only the bits it defines (mask); any other bit set makes
// the whole value its default.
void checkStoredBits(SettingsSource source, int32_t& bits, const char* name, int32_t mask, int32_t defaults);
