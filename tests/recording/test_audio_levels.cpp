// The audio recorder without a microphone: level statistics, meters and
// microphone permission (the recordings themselves: desktop/test_audio_recorder).
#include "support/TempHome.h"

#include "TavikApp/Services/Recording/AudioRecorder.h"

#include <QDir>
#include <QTest>
#include <QCoro/QCoroTask>
#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(MicrophoneAccess::Status)

namespace {

// Answers with a fixed status and, when asked, a fixed answer; counts the prompts.
class ScriptedMicrophone : public MicrophoneAccess
{
public:
    ScriptedMicrophone(Status status, bool grants) : m_status(status), m_grants(grants) {}

    Status authorizationStatus() override { return m_status; }
    QCoro::Task<bool> requestAccess() override
    {
        ++prompts;
        // A refused prompt is remembered, as the system does.
        if (!m_grants)
            m_status = Status::denied;
        co_return m_grants;
    }

    int prompts = 0;

private:
    Status m_status;
    bool m_grants;
};

QCoro::Task<> startInto(AudioRecorder* recorder, std::exception_ptr* failure)
{
    try {
        co_await recorder->start();
    } catch (...) {
        *failure = std::current_exception();
    }
}

std::vector<qint16> sine(double peakDb, int count)
{
    std::vector<qint16> out;
    const double amplitude = 32768.0 * std::pow(10.0, peakDb / 20.0);
    for (int i = 0; i < count; ++i)
        out.push_back(qint16(std::lround(amplitude * std::sin(2.0 * M_PI * 441.0 * i / 44100.0))));
    return out;
}

} // namespace

class TestAudioLevels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void suspectsSilence_data();
    void suspectsSilence();
    void meters_data();
    void meters();
    void beforeAnyRecording();
    void permission_data();
    void permission();
};

void TestAudioLevels::suspectsSilence_data()
{
    QTest::addColumn<float>("average");
    QTest::addColumn<int>("samples");
    QTest::addColumn<bool>("suspect");
    QTest::newRow("-50.0 over 100 readings") << -50.0f << 100 << false;
    QTest::newRow("-50.1 over 6 readings") << -50.1f << 6 << true;
    QTest::newRow("-70 over 5 readings") << -70.0f << 5 << false;
    QTest::newRow("-160 over 10 readings") << -160.0f << 10 << true;
    QTest::newRow("stopped before the first tick") << -160.0f << 0 << false;
}

void TestAudioLevels::suspectsSilence()
{
    QFETCH(float, average);
    QFETCH(int, samples);
    QFETCH(bool, suspect);
    QCOMPARE((AudioRecorder::LevelStats{average, -20.0f, samples}.suspectsSilence()), suspect);
}

void TestAudioLevels::meters_data()
{
    QTest::addColumn<std::vector<qint16>>("samples");
    QTest::addColumn<float>("average");
    QTest::addColumn<float>("peak");

    QTest::newRow("no samples") << std::vector<qint16>{} << -160.0f << -160.0f;
    QTest::newRow("zeros") << std::vector<qint16>(8820, 0) << -160.0f << -160.0f;
    QTest::newRow("full scale") << std::vector<qint16>(8820, -32768) << 0.0f << 0.0f;
    QTest::newRow("a sine peaking at -20 dBFS") << sine(-20.0, 8820) << -23.01f << -20.0f;
    QTest::newRow("one quantum") << std::vector<qint16>(8820, 1) << -90.31f << -90.31f;
}

void TestAudioLevels::meters()
{
    QFETCH(std::vector<qint16>, samples);
    QFETCH(float, average);
    QFETCH(float, peak);
    const AudioRecorder::Meter meter = AudioRecorder::measure(samples);
    QVERIFY2(qAbs(meter.averagePowerDb - average) < 0.02f, qPrintable(QString::number(meter.averagePowerDb)));
    QVERIFY2(qAbs(meter.peakPowerDb - peak) < 0.02f, qPrintable(QString::number(meter.peakPowerDb)));
}

void TestAudioLevels::beforeAnyRecording()
{
    TempHome home;
    AudioRecorder recorder;
    QCOMPARE(recorder.levelStats(), (AudioRecorder::LevelStats{-160, -160, 0}));
    QVERIFY(!recorder.levelStats().suspectsSilence());
    QVERIFY(!recorder.isRecording());
    QCOMPARE(recorder.elapsed(), 0.0);
    QVERIFY(!recorder.stop());
}

void TestAudioLevels::permission_data()
{
    QTest::addColumn<MicrophoneAccess::Status>("status");
    QTest::addColumn<int>("prompts");
    QTest::newRow("denied: no prompt") << MicrophoneAccess::Status::denied << 0;
    QTest::newRow("restricted: no prompt") << MicrophoneAccess::Status::restricted << 0;
    QTest::newRow("an unknown status: no prompt") << MicrophoneAccess::Status::unknown << 0;
    QTest::newRow("never asked, refused at the prompt") << MicrophoneAccess::Status::notDetermined << 1;
}

void TestAudioLevels::permission()
{
    QFETCH(MicrophoneAccess::Status, status);
    QFETCH(int, prompts);
    TempHome home;
    auto microphone = std::make_shared<ScriptedMicrophone>(status, false);
    AudioRecorder recorder(microphone);

    for (int attempt = 0; attempt < 2; ++attempt) {
        std::exception_ptr failure;
        QCoro::Task<> starting = startInto(&recorder, &failure);
        QTRY_VERIFY(failure != nullptr);
        try {
            std::rethrow_exception(failure);
        } catch (const RecorderError& e) {
            QCOMPARE(e.kind(), RecorderError::Kind::permissionDenied);
            QCOMPARE(e.description(), u"마이크 권한이 거부되었습니다. 데스크톱 설정에서 허용해주세요."_s);
        } catch (...) {
            QFAIL("not a RecorderError");
        }
    }
    // Asked at most once; a later start fails at once.
    QCOMPARE(microphone->prompts, prompts);
    QVERIFY(!recorder.isRecording());
    QCOMPARE(recorder.levelStats(), (AudioRecorder::LevelStats{-160, -160, 0}));
    const QDir recordings(home.dataHome() + u"/tavik-app/recordings"_s);
    QVERIFY(!recordings.exists() || recordings.isEmpty());
}

QTEST_GUILESS_MAIN(TestAudioLevels)
#include "test_audio_levels.moc"
