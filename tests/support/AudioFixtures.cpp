#include "AudioFixtures.h"

#include "FakeScheduler.h"
#include "TestWait.h"

#include "TavikApp/Services/Recording/AudioRecorder.h"
#include "TavikApp/Utils/ChildProcess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

// Children are started as the program starts its own (posix_spawn), not
// with QProcess: under ThreadSanitizer a thread started after a QProcess
// ends the run.
namespace AudioFixtures {

QString tone(const QString& path, double seconds, bool silent, int sampleRate)
{
    const QString source = silent ? u"anullsrc=r=%1:cl=mono"_s.arg(sampleRate)
                                  : u"sine=frequency=440:sample_rate=%1"_s.arg(sampleRate);
    ChildProcess::Run run;
    run.path = u"/usr/bin/ffmpeg"_s;
    run.arguments = {u"-nostdin"_s, u"-loglevel"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s, source,
                     u"-t"_s, QString::number(seconds, 'f', 3), u"-ac"_s, u"1"_s};
    if (path.endsWith(u".m4a"_s))
        run.arguments += {u"-c:a"_s, u"aac"_s, u"-b:a"_s, u"64k"_s, u"-f"_s, u"ipod"_s};
    else
        run.arguments += {u"-c:a"_s, u"pcm_s16le"_s, u"-fflags"_s, u"+bitexact"_s, u"-map_metadata"_s, u"-1"_s,
                          u"-f"_s, u"wav"_s};
    run.arguments.append(u"file:"_s + path);
    run.timeoutSeconds = 120;
    ChildProcess::run(run);
    return path;
}

bool admitFirstSamples(FakeScheduler& scheduler, const AudioRecorder& recorder, const std::function<bool()>& ended)
{
    const QString wait = u"AudioRecorder.firstSamples"_s;
    // The count of bytes starts again before the first wait is scheduled.
    if (!TestWait::until([&] { return ended() || (scheduler.count(wait) > 0 && recorder.receivedBytes() > 0); }))
        return false;
    return ended() || scheduler.fire(wait);
}

bool heard(const AudioRecorder& recorder, double seconds)
{
    // 44.1 kHz mono 16-bit.
    const double bytes = seconds * 88'200;
    return TestWait::until([&] { return double(recorder.receivedBytes()) >= bytes; });
}

StreamInfo probe(const QString& path)
{
    ChildProcess::Run run;
    run.path = u"/usr/bin/ffprobe"_s;
    run.arguments = {u"-v"_s, u"error"_s, u"-print_format"_s, u"json"_s, u"-show_format"_s, u"-show_streams"_s,
                     u"file:"_s + path};
    run.keepStandardOutput = true;
    run.timeoutSeconds = 60;
    const QJsonObject root = QJsonDocument::fromJson(ChildProcess::run(run).standardOutput).object();
    StreamInfo info;
    const QJsonObject stream = root.value("streams"_L1).toArray().first().toObject();
    info.codec = stream.value("codec_name"_L1).toString();
    info.sampleRate = stream.value("sample_rate"_L1).toString().toInt();
    info.channels = stream.value("channels"_L1).toInt();
    bool ok = false;
    const double duration = root.value("format"_L1).toObject().value("duration"_L1).toString().toDouble(&ok);
    info.duration = ok ? duration : -1;
    return info;
}

bool koreanSpeech(const QString& path)
{
    // Children start as the program's own do (no QProcess, which a
    // ThreadSanitizer run cannot follow with new threads).
    ChildProcess::Run espeak;
    espeak.path = QStringLiteral("/usr/bin/espeak-ng");
    espeak.arguments = {
        QStringLiteral("-v"),
        QStringLiteral("ko"),
        QStringLiteral("-s"),
        QStringLiteral("170"),
        QStringLiteral("-g"),
        QStringLiteral("0"),
        QStringLiteral("-w"),
        path,
        QStringLiteral("오늘 회의에서는 다음 분기 제품 출시 일정과 마케팅 예산 그리고 고객 지원 체계 개선 "
                       "방안을 함께 논의하고 각 팀의 담당자와 마감 기한을 정리하겠습니다. 이어서 지난 분기의 "
                       "성과를 돌아보고 다음 회의까지 준비할 자료와 확인할 질문을 차례대로 나누어 맡겠습니다")};
    espeak.timeoutSeconds = 60;
    return ChildProcess::run(espeak).status == 0;
}

bool waitUntilPlaying()
{
    ChildProcess::Run pactl;
    pactl.path = u"/usr/bin/pactl"_s;
    pactl.arguments = {u"list"_s, u"sink-inputs"_s};
    // Its words untranslated.
    pactl.environment.removeIf([](const QString& entry) { return entry.startsWith(u"LC_ALL="_s); });
    pactl.environment.append(u"LC_ALL=C"_s);
    pactl.keepStandardOutput = true;
    pactl.timeoutSeconds = 30;
    return TestWait::until([&pactl] { return ChildProcess::run(pactl).standardOutput.contains("Corked: no"); });
}

} // namespace AudioFixtures
