// The audio recorder on the session's virtual microphone: "vmic" hears what
// is played to the sink "vsink" (paplay), here Korean speech from espeak-ng.
// The metering ticks come from a fake scheduler, each after 0.2 s of sound.
#include "support/AudioFixtures.h"
#include "support/FakeScheduler.h"
#include "support/RunTask.h"
#include "support/TempHome.h"

#include "TavikApp/Services/Recording/AudioRecorder.h"
#include "TavikApp/Utils/FedChild.h"
#include "TavikApp/Utils/LevelMeterScale.h"

#include <QAudioDevice>
#include <QFileInfo>
#include <QMediaDevices>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Never asked before; grants at the prompt.
class GrantingMicrophone : public MicrophoneAccess
{
public:
    Status authorizationStatus() override { return m_status; }
    QCoro::Task<bool> requestAccess() override
    {
        ++prompts;
        m_status = Status::authorized;
        co_return true;
    }
    int prompts = 0;

private:
    Status m_status = Status::notDetermined;
};

QString kindOf(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const RecorderError& e) {
        return e.description();
    } catch (const DescribedError& e) {
        return u"other: "_s + e.description();
    }
}

// Starts `recorder` under `scheduler`; the outcome of the start.
RunTask::Outcome<QString> startRecording(AudioRecorder& recorder, FakeScheduler& scheduler)
{
    const auto started = RunTask::start(recorder.start());
    if (!AudioFixtures::admitFirstSamples(scheduler, recorder, [&] { return started->finished; }))
        qWarning("no first samples");
    RunTask::wait(started);
    return *started;
}

// `ticks` metering ticks, each after another 0.2 s of sound.
bool meter(AudioRecorder& recorder, FakeScheduler& scheduler, int ticks)
{
    const double before = double(recorder.receivedBytes()) / 88'200;
    for (int tick = 1; tick <= ticks; ++tick) {
        if (!AudioFixtures::heard(recorder, before + 0.2 * tick))
            return false;
        scheduler.advance(std::chrono::milliseconds(200));
    }
    return true;
}

int modeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

} // namespace

class TestAudioRecorder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void recordsSpeech();
    void silenceAfterSoundIsNotSuspect();
    void silenceIsSuspect();

private:
    QTemporaryDir m_dir;
    QString m_speech;
};

void TestAudioRecorder::initTestCase()
{
    QVERIFY2(!QMediaDevices::defaultAudioInput().isNull(), "no audio input: run inside scripts/headless-session");
    m_speech = m_dir.filePath(u"speech.wav"_s);
    QVERIFY(AudioFixtures::koreanSpeech(m_speech));
    QVERIFY(AudioFixtures::probe(m_speech).duration > 7.0);
}

void TestAudioRecorder::recordsSpeech()
{
    TempHome home;
    FakeScheduler scheduler;
    auto player = ChildProcess::FedChild::start(u"/usr/bin/paplay"_s, {u"-d"_s, u"vsink"_s, m_speech});
    QVERIFY(AudioFixtures::waitUntilPlaying());

    AudioRecorder recorder;
    QSignalSpy levels(&recorder, &AudioRecorder::currentLevelDbChanged);
    const auto started = startRecording(recorder, scheduler);
    QVERIFY2(started.value, started.error ? qPrintable(kindOf(started.error)) : "no path");
    QVERIFY(recorder.isRecording());

    // A second start fails and leaves the first running.
    const auto second = RunTask::run(recorder.start());
    QCOMPARE(kindOf(second.error), u"이미 녹음 중입니다."_s);
    QVERIFY(recorder.isRecording());

    // Five seconds of ticks.
    QVERIFY(meter(recorder, scheduler, 25));
    QVERIFY(recorder.elapsed() > 0);
    const AudioRecorder::LevelStats stats = recorder.levelStats();
    const std::optional<AudioRecorder::Recording> recording = recorder.stop();
    player.reset(); // killed and collected
    QVERIFY(recording);

    const QFileInfo file(recording->path);
    QCOMPARE(recording->path, *started.value);
    QVERIFY2(QRegularExpression(u"^[0-9A-F-]{36}\\.m4a$"_s).match(file.fileName()).hasMatch(), qPrintable(file.fileName()));
    QCOMPARE(file.path(), home.dataHome() + u"/tavik-app/recordings"_s);
    QCOMPARE(modeOf(file.path()), 0700);
    const AudioFixtures::StreamInfo info = AudioFixtures::probe(recording->path);
    QCOMPARE(info.codec, u"aac"_s);
    QCOMPARE(info.sampleRate, 44100);
    QCOMPARE(info.channels, 1);
    QVERIFY2(qAbs(info.duration - recording->duration) < 0.3,
             qPrintable(u"file %1 s, returned %2 s"_s.arg(info.duration).arg(recording->duration)));

    QCOMPARE(stats.samples, 25);
    QCOMPARE(levels.count(), stats.samples + 1); // the reset at the start, then one per tick
    QVERIFY2(stats.averageDb > -50.0f, qPrintable(QString::number(stats.averageDb)));
    QVERIFY(stats.peakDb >= stats.averageDb);
    QVERIFY(!stats.suspectsSilence());

    // After the stop: idle, the levels of the last recording kept.
    QVERIFY(!recorder.isRecording());
    QCOMPARE(recorder.elapsed(), 0.0);
    QCOMPARE(recorder.levelStats(), stats);
    QVERIFY(!recorder.stop());
}

void TestAudioRecorder::silenceAfterSoundIsNotSuspect()
{
    // A tone for 16 ticks, then 10 of digital silence (-160 dB): as a
    // meeting that ends before the recording does.
    TempHome home;
    FakeScheduler scheduler;
    const QString tone = AudioFixtures::tone(m_dir.filePath(u"tone.wav"_s), 30);
    auto player = ChildProcess::FedChild::start(u"/usr/bin/paplay"_s, {u"-d"_s, u"vsink"_s, tone});
    QVERIFY(AudioFixtures::waitUntilPlaying());
    AudioRecorder recorder;
    const auto started = startRecording(recorder, scheduler);
    QVERIFY2(started.value, started.error ? qPrintable(kindOf(started.error)) : "no path");
    QVERIFY(meter(recorder, scheduler, 16));
    const float toneAverage = recorder.averageLevelDb();
    player.reset(); // killed and collected: the input falls silent
    QVERIFY(meter(recorder, scheduler, 10));
    QCOMPARE(recorder.currentLevelDb(), -160.0f);
    const AudioRecorder::LevelStats stats = recorder.levelStats();
    QVERIFY(recorder.stop());
    QCOMPARE(stats.samples, 26);
    // Each silent reading counts at the meter's floor.
    QVERIFY2(stats.averageDb >= (16 * toneAverage + 10 * LevelMeterScale::floorDb) / 26 - 0.01f,
             qPrintable(u"tone %1 dB, whole %2 dB"_s.arg(toneAverage).arg(stats.averageDb)));
    QVERIFY2(!stats.suspectsSilence(), qPrintable(QString::number(stats.averageDb)));
}

void TestAudioRecorder::silenceIsSuspect()
{
    TempHome home;
    FakeScheduler scheduler;
    auto microphone = std::make_shared<GrantingMicrophone>();
    AudioRecorder recorder(microphone);
    QStringList names;
    for (int take = 0; take < 2; ++take) {
        const auto started = startRecording(recorder, scheduler);
        QVERIFY2(started.value, started.error ? qPrintable(kindOf(started.error)) : "no path");
        // A new recording starts from the floor.
        QCOMPARE(recorder.levelStats(), (AudioRecorder::LevelStats{-160, -160, 0}));
        QVERIFY(meter(recorder, scheduler, 6));
        const AudioRecorder::LevelStats stats = recorder.levelStats();
        const std::optional<AudioRecorder::Recording> recording = recorder.stop();
        QVERIFY(recording);
        QCOMPARE(stats.averageDb, LevelMeterScale::floorDb);
        QCOMPARE(stats.peakDb, -160.0f);
        QVERIFY(stats.samples > 5);
        QVERIFY(stats.suspectsSilence());
        QVERIFY(QFileInfo(recording->path).size() > 0);
        names.append(QFileInfo(recording->path).fileName());
    }
    QCOMPARE(microphone->prompts, 1);
    QVERIFY(names.at(0) != names.at(1));
    QCOMPARE(QDir(home.dataHome() + u"/tavik-app/recordings"_s).entryList(QDir::Files).size(), 2);
}

QTEST_GUILESS_MAIN(TestAudioRecorder)
#include "test_audio_recorder.moc"
