/*
 * Gathers the addresses of the application state's hardware record and settings, copying none of
 * them.
 */
#include "core/AppState.h"
#include "core/HistorySources.h"

HistorySources historySourcesOfAppState()
{
    AppState* state = AppState::getInstance();
    return {&state->hardware, &state->commonSettings, &state->spectrumSettings, &state->powerSettings};
}
