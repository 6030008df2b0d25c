// What the meeting tests need of the meeting recording.
#include "MeetingRecordingTesting.h"

#include "TavikApp/Services/Recording/AudioRecorder.h"

void MeetingRecordingTesting::useMicrophoneAccess(MeetingRecordingController& meetings,
                                                  std::shared_ptr<MicrophoneAccess> access)
{
    if (meetings.m_audioRecorder->isRecording())
        return;
    meetings.cancelRecordingSubscriptions();
    delete meetings.m_audioRecorder;
    meetings.m_audioRecorder = MeetingRecordingController::newAudioRecorder(&meetings, std::move(access));
}

void MeetingRecordingTesting::setRecordingPhase(MeetingRecordingController& meetings,
                                                const MeetingRecordingController::RecordingPhase& phase)
{
    meetings.setRecordingPhase(phase);
}
