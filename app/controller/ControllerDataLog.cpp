/*
 * Gives the controller's delegate its data log operations by handing each to the log file service
 * or to the free text formatters, with the app state as their input. A successful opening stamps
 * dataLogTime, and the timestamp formatter is later given that value. The formatting methods only
 * return text; writeDataLog is what passes text to the file.
 */
#include "controller/AccessoryCommunicationDelegate.h"

#include "records/Time.h"
#include "services/DataLogFile.h"
#include "services/DataLogText.h"
#include "state/AppState.h"

#include <ctime>

void AccessoryCommunicationDelegate::openDataLog()
{
    DataLogFile* log = services.dataLog;
    if (!log || log->isOpen())
        return;
    // The wall clock goes to the opening of the file, the monotonic clock into the record. A
    // failed opening leaves the earlier dataLogTime standing.
    if (openNewDataLog(*log, documentsFolder(), std::time(nullptr)))
        controller->dataLogTime = monotonicMillis();
}

bool AccessoryCommunicationDelegate::writeDataLog(const std::string& text)
{
    return services.dataLog && services.dataLog->write(text);
}

bool AccessoryCommunicationDelegate::isDataLogModeChanged() const
{
    // Only compares: the answer stays true until lastDataBlockKind is updated elsewhere.
    return dataBlockKind(appState()) != controller->lastDataBlockKind;
}

std::string AccessoryCommunicationDelegate::buildDataLogHeader(bool withInfoLine, bool spectrum, SpectrumBand band,
                                                               SubGhzRegion region) const
{
    // Without the leading :: the member of the same name would hide the free function.
    return ::buildDataLogHeader(appState(), withInfoLine, spectrum, band, region);
}

std::string AccessoryCommunicationDelegate::buildDataLogInfoLine() const { return ::buildDataLogInfoLine(appState()); }

std::string AccessoryCommunicationDelegate::formatDataLogTimestamp(bool absolute, int64_t offsetMs)
{
    return ::formatDataLogTimestamp(absolute, offsetMs, controller->dataLogTime);
}

std::string AccessoryCommunicationDelegate::formatDataLogValues(const float* values, size_t count,
                                                                unsigned decimals) const
{
    return ::formatDataLogValues(values, count, decimals);
}
