/*
 * Assembles the services the running application hands its controller, and answers for them what
 * time it is, where files go and how a line is told. Both clocks are read through environment,
 * which must be set before either is asked for.
 */
#include "controller/ControllerServices.h"

#include "console/Log.h"

#include "controller/ConnectionEnvironment.h"
#include "records/UserDefaultStore.h"
#include "services/Analytics.h"
#include "services/AppFiles.h"
#include "services/DataLogFile.h"
#include "state/AppState.h"

ControllerServices
ControllerServices::application(std::function<void()> reloadHistory,
                                std::function<void(ScreenLogLevel level, const std::string& line)> screenLog,
                                std::function<void(const std::string& line)> linkTrouble)
{
    // Static because the returned struct carries a raw pointer to it, which would dangle with an
    // ordinary local. Repeated calls share the one store.
    static UserDefaultStore store;
    ControllerServices services;
    services.appState = AppState::getInstance();
    services.analytics = Analytics::getInstance();
    services.dataLog = DataLogFile::getInstance();
    services.settingsStore = &store;
    services.environment = systemConnectionEnvironment(std::move(reloadHistory));
    services.screenLog = std::move(screenLog);
    services.linkTrouble = std::move(linkTrouble);
    return services;
}

int64_t ControllerServices::now() const { return environment->monotonicNow(); }

int64_t ControllerServices::wallClockNow() const { return environment->wallClockNow(); }

void ControllerServices::tell(ScreenLogLevel level, const std::string& line) const
{
    kite::logWarning("Device controller: %s", line.c_str());
    // Calling an empty std::function throws, so a missing sink is tested for first.
    if (screenLog)
        screenLog(level, line);
}

std::string ControllerServices::documentsFolder() const
{
    // A directory that was set is returned unchanged, so it must already end with "/".
    return dataLogDirectory.empty() ? appDataDirectory() : dataLogDirectory;
}
