#pragma once

#include <QString>

// Audio files for tests, made and read with ffmpeg and ffprobe.
namespace AudioFixtures {

// A 440 Hz tone (or silence) of `seconds`, mono: AAC in M4A when `path`
// ends in ".m4a", 16-bit PCM WAV when it ends in ".wav". The path.
QString tone(const QString& path, double seconds, bool silent = false, int sampleRate = 44100);

// About 8 s of Korean speech from espeak-ng as WAV at `path`; false when
// espeak-ng failed.
bool koreanSpeech(const QString& path);

struct StreamInfo
{
    QString codec;
    int sampleRate = 0;
    int channels = 0;
    double duration = -1; // of the container, -1 when unknown
};

StreamInfo probe(const QString& path);

} // namespace AudioFixtures
