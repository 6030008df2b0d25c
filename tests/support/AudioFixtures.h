#pragma once

#include <QString>
#include <functional>

class AudioRecorder;
class FakeScheduler;

// Audio files for tests, made and read with ffmpeg and ffprobe.
namespace AudioFixtures {

// A 440 Hz tone (or silence) of `seconds`, mono: AAC in M4A when `path`
// ends in ".m4a", 16-bit PCM WAV when it ends in ".wav". The path.
QString tone(const QString& path, double seconds, bool silent = false, int sampleRate = 44100);

// About 16 s of Korean speech from espeak-ng as WAV at `path`, long enough
// to outlast a slow start of the recording that hears it; false when
// espeak-ng failed.
bool koreanSpeech(const QString& path);

// A stream plays into the session's sound server (`paplay` has connected
// and is not paused); false after TestWait::eventuallyMs.
[[nodiscard]] bool waitUntilPlaying();

// Ends the start of `recorder` under `scheduler`, which holds the
// recorder's waits for its input's first samples: once they have come, one
// wait is let go. `ended` tells a start that ends by itself (a refused one).
[[nodiscard]] bool admitFirstSamples(FakeScheduler& scheduler, const AudioRecorder& recorder,
                                     const std::function<bool()>& ended);

// `recorder`'s input has delivered `seconds` of sound since the start began.
[[nodiscard]] bool heard(const AudioRecorder& recorder, double seconds);

struct StreamInfo
{
    QString codec;
    int sampleRate = 0;
    int channels = 0;
    double duration = -1; // of the container, -1 when unknown
};

StreamInfo probe(const QString& path);

} // namespace AudioFixtures
