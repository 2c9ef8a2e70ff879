#pragma once

#include "records/CommonSettings.h"
#include "records/CursorSettings.h"
#include "records/DemoSettings.h"
#include "records/PowerChannelSettings.h"
#include "records/PowerSettings.h"
#include "records/SpectrumSettings.h"

#include <cstdint>

// Checks a record just read from settings slot `slot`: every field outside
// the values the program can use (an enumeration's values, an index past the
// table it indexes, a float that is not finite or lies outside what the
// menus set) takes its default, with one warning naming the slot, the record
// and the field. The other fields keep what was stored. Colours, reserved
// bytes and the trace-wave slots (any value outside 1-6 means none) hold no
// value that could be wrong. The waterfall's low threshold above its high
// one makes both take their defaults.
void checkStoredSettings(int slot, CursorSettings& record);
void checkStoredSettings(int slot, CommonSettings& record);
void checkStoredSettings(int slot, SpectrumSettings& record);
void checkStoredSettings(int slot, PowerSettings& record);
void checkStoredSettings(int slot, DemoSettings& record);
// Either power channel; name says which ("live channel", "reference channel")
// and defaults are that channel's.
void checkStoredSettings(int slot, PowerChannelSettings& record, const char* name,
                         const PowerChannelSettings& defaults);
// A bit set keeps only the bits it defines (mask); any other bit set makes
// the whole value its default.
void checkStoredBits(int slot, int32_t& bits, const char* name, int32_t mask, int32_t defaults);
