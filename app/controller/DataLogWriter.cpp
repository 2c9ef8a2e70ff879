/*
 * Passes the log calls of the packet handling on to the services' file and keeps dataLogTime in
 * step with it. open() starts that clock, the row timestamps are formatted against it, and both
 * ways of closing set it back to 0. The headers, info line and values come from free functions,
 * which get the application's state or the caller's numbers.
 */
#include "controller/DataLogWriter.h"

#include "controller/ControllerServices.h"
#include "controller/DeviceControllerState.h"
#include "records/Time.h"
#include "services/DataLogFile.h"
#include "services/DataLogText.h"
#include "state/AppState.h"

#include <ctime>

DataLogWriter::DataLogWriter(const ControllerServices& services, DeviceControllerState& controller)
    : services_(services), controller_(controller)
{}

void DataLogWriter::open()
{
    DataLogFile* log = services_.dataLog;
    if (!log || log->isOpen())
        return;
    // The clock starts only when the file could be opened; after a failure dataLogTime keeps its
    // old value.
    if (openNewDataLog(*log, services_.documentsFolder(), std::time(nullptr)))
        controller_.dataLogTime = monotonicMillis();
}

void DataLogWriter::close()
{
    if (services_.dataLog)
        services_.dataLog->close();
    controller_.dataLogTime = 0;
}

void DataLogWriter::closeAndStop()
{
    close();
    services_.appState->dataLogState = DataLogState::idle;
}

bool DataLogWriter::write(const std::string& text) { return services_.dataLog && services_.dataLog->write(text); }

bool DataLogWriter::isModeChanged() const
{
    // Compares without storing, so the answer stays true until other code sets lastDataBlockKind
    // to the new kind.
    return dataBlockKind(*services_.appState) != controller_.lastDataBlockKind;
}

std::string DataLogWriter::buildHeader(bool withInfoLine, bool spectrum, SpectrumBand band, SubGhzRegion region) const
{
    return ::buildDataLogHeader(*services_.appState, withInfoLine, spectrum, band, region);
}

std::string DataLogWriter::buildInfoLine() const { return ::buildDataLogInfoLine(*services_.appState); }

std::string DataLogWriter::formatTimestamp(bool absolute, int64_t offsetMs)
{
    return ::formatDataLogTimestamp(absolute, offsetMs, controller_.dataLogTime);
}

std::string DataLogWriter::formatValues(const float* values, size_t count, unsigned decimals) const
{
    return ::formatDataLogValues(values, count, decimals);
}
