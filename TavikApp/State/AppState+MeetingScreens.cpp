// What the meeting screens' tests need of the central state.
#include "AppState.h"

void AppState::MeetingScreenTesting::setRecordingPhase(AppState& state, const RecordingPhase& phase)
{
    state.setRecordingPhase(phase);
}
