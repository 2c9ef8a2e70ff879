#pragma once

#include "history/HistoryRows.h"
#include "records/HardwareInfo.h"

// The instrument a capture was recorded with, rebuilt from its HARDWARE_INFO
// row so that replayed data look as the live data did. A family this
// application knows describes itself as its own discover parser does for a
// reply carrying the row's identity, bands and calibrations; any other
// product gets the row's identity, capabilities and calibrations over the
// record's defaults. A band (or the power path) whose stored calibration
// cannot scale bytes into levels - a zero or non-finite multiplier or
// offset, an unreadable noise floor, or an empty amplitude range - is left
// out of the record with a log line.
HardwareInfo hardwareInfoFromRow(const HardwareInfoRow& row);
