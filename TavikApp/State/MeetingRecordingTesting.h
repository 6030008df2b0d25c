#pragma once

#include "TavikApp/State/MeetingRecordingController.h"

#include <memory>

class MicrophoneAccess;

// The one testing interface of the meeting recording, for tests only.
class MeetingRecordingTesting
{
public:
    // A new recorder over `access`; only while nothing records.
    static void useMicrophoneAccess(MeetingRecordingController& meetings, std::shared_ptr<MicrophoneAccess> access);
    // Publishes `phase` as the pipeline would, for screen tests of phases no
    // test can hold otherwise (a recording without a microphone).
    static void setRecordingPhase(MeetingRecordingController& meetings,
                                  const MeetingRecordingController::RecordingPhase& phase);
};
