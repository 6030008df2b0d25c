#pragma once

#include "TavikApp/Services/Recording/MicrophoneAccess.h"
#include "TavikApp/Utils/DescribedError.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <array>
#include <memory>
#include <optional>
#include <span>

class QAudioSource;
class QIODevice;
namespace ChildProcess {
class FedChild;
}
class ScheduledJob;

class RecorderError : public DescribedError
{
public:
    enum class Kind { alreadyRecording, recordFailed, permissionDenied };

    explicit RecorderError(Kind kind) : m_kind(kind) {}
    Kind kind() const { return m_kind; }
    QString description() const override;
    bool operator==(const RecorderError& other) const { return m_kind == other.m_kind; }

private:
    Kind m_kind;
};

// Records the microphone: the default input, 44.1 kHz mono 16-bit, piped to
// a child ffmpeg that writes AAC-LC at 64 kbit/s in MP4 to "<UUID>.m4a" in
// the support folder's "recordings". While a recording runs, the elapsed
// time and the input level are published every 0.2 s (the scheduler's
// "AudioRecorder.meter"), from the samples of the last 0.2 s. One
// recording at a time; main thread only.
class AudioRecorder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(double elapsed READ elapsed NOTIFY elapsedChanged)
    Q_PROPERTY(float currentLevelDb READ currentLevelDb NOTIFY currentLevelDbChanged)
    Q_PROPERTY(float averageLevelDb READ averageLevelDb NOTIFY averageLevelDbChanged)
    Q_PROPERTY(float peakLevelDb READ peakLevelDb NOTIFY peakLevelDbChanged)

public:
    struct LevelStats
    {
        float averageDb = -160;
        float peakDb = -160;
        int samples = 0;

        // An average below -50 dB over more than five readings.
        bool suspectsSilence() const { return averageDb < -50.0f && samples > 5; }
        bool operator==(const LevelStats&) const = default;
    };

    struct Recording
    {
        QString path;
        double duration = 0; // seconds, by the clock, from start to stop
        QDateTime startedAt;
    };

    // Average (RMS) and peak power of samples in dBFS, 20·log10(x / 32768);
    // -160 for none or for silence, and never below.
    struct Meter
    {
        float averagePowerDb = -160;
        float peakPowerDb = -160;
    };
    static Meter measure(std::span<const qint16> samples);

    explicit AudioRecorder(std::shared_ptr<MicrophoneAccess> access = MicrophoneAccess::platform(),
                           QObject* parent = nullptr);
    ~AudioRecorder() override;

    // Begins a recording; its file's path. Throws RecorderError, or the
    // PlatformError of a folder or an encoder that cannot be made.
    QCoro::Task<QString> start();
    // Ends the running recording and waits (at most 10 s) for the finished
    // file; nothing when none runs.
    std::optional<Recording> stop();

    LevelStats levelStats() const { return {m_averageLevelDb, m_peakLevelDb, m_levelSamples}; }
    // Bytes of sound the input has delivered since the start began (44.1 kHz
    // mono 16-bit: 88,200 a second), the first samples included.
    qint64 receivedBytes() const { return m_received; }

    bool isRecording() const { return m_isRecording; }
    double elapsed() const { return m_elapsed; }
    float currentLevelDb() const { return m_currentLevelDb; }
    float averageLevelDb() const { return m_averageLevelDb; }
    float peakLevelDb() const { return m_peakLevelDb; }

Q_SIGNALS:
    void isRecordingChanged(bool value);
    void elapsedChanged(double value);
    void currentLevelDbChanged(float value);
    void averageLevelDbChanged(float value);
    void peakLevelDbChanged(float value);

private:
    void readAudio();
    void tick();
    void setLevels(float current, float average, float peak);
    void discardEncoder(const QString& path);

    std::shared_ptr<MicrophoneAccess> m_access;
    bool m_starting = false;

    bool m_isRecording = false;
    double m_elapsed = 0;
    float m_currentLevelDb = -160;
    float m_averageLevelDb = -160;
    float m_peakLevelDb = -160;

    std::unique_ptr<ChildProcess::FedChild> m_encoder;
    std::unique_ptr<QAudioSource> m_source;
    QIODevice* m_input = nullptr;
    QString m_path;
    qint64 m_received = 0; // bytes from the input
    std::optional<QDateTime> m_startedAt;
    QPointer<ScheduledJob> m_tickTimer;
    int m_levelSamples = 0;
    float m_levelSum = 0;

    // The last 0.2 s of samples (a ring), and an odd byte between reads.
    std::array<qint16, 8820> m_window{};
    qsizetype m_windowFill = 0;
    qsizetype m_windowHead = 0;
    std::optional<char> m_oddByte;
};
