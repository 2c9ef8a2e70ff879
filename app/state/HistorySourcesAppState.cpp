/*
 * Hands out pointers into the AppState instance, which goes on owning the records.
 */
#include "history/HistorySources.h"
#include "state/AppState.h"

HistorySources historySourcesOfAppState()
{
    AppState* state = AppState::getInstance();
    return {&state->hardware, &state->commonSettings, &state->spectrumSettings, &state->powerSettings};
}
