// The child-process runner of the Whisper tools.
#include "WhisperService.h"

#include "TavikApp/Services/Diagnostics/VQLog.h"
#include "TavikApp/Utils/ChildProcess.h"
#include "TavikAppCore/Support/Clock.h"
#include "TavikAppCore/Support/Graphemes.h"

#include <QStringDecoder>

using namespace Qt::StringLiterals;
using std::chrono::milliseconds;

namespace WhisperService {

namespace {

constexpr qint64 kProgressIntervalMs = 30000;

ChildProcess::Run toolRun(const QString& path, const QStringList& args, double timeout, milliseconds pollInterval)
{
    ChildProcess::Run run;
    run.path = path;
    run.arguments = args;
    run.environment = ChildProcess::environment(searchPathExtension());
    run.timeoutSeconds = timeout;
    run.pollInterval = pollInterval;
    return run;
}

// One pass over what may be tens of megabytes.
QString utf8OrEmpty(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}

} // namespace

QString runSyncCapturing(const QString& path, const QStringList& args, double timeout)
{
    ChildProcess::Run run = toolRun(path, args, timeout, milliseconds(500));
    QDateTime lastProgress = Clock::now();
    run.onWake = [&lastProgress](qint64 outputBytes, qint64 errorBytes) {
        const QDateTime now = Clock::now();
        if (lastProgress.msecsTo(now) <= kProgressIntervalMs)
            return;
        VQLog::write(u"whisper running… stdout_bytes=%1 stderr_bytes=%2"_s.arg(outputBytes).arg(errorBytes));
        lastProgress = now;
    };
    const ChildProcess::Outcome outcome = ChildProcess::run(run);
    if (outcome.timedOut) {
        VQLog::write(u"whisper timeout after %1s. stdout_bytes=%2 stderr_bytes=%3"_s.arg(qint64(timeout))
                         .arg(outcome.standardOutputBytes)
                         .arg(outcome.standardError.size()));
        throw WhisperError::timeout();
    }
    const QString text = utf8OrEmpty(outcome.standardError);
    if (outcome.status == 0)
        return text;
    VQLog::write(u"whisper non-zero exit code=%1. stdout_bytes=%2 stderr_chars=%3"_s.arg(outcome.status)
                     .arg(outcome.standardOutputBytes)
                     .arg(Graphemes::count(text)));
    throw WhisperError::nonZeroExit(outcome.status, text);
}

void runSync(const QString& path, const QStringList& args, double timeout)
{
    const ChildProcess::Outcome outcome = ChildProcess::run(toolRun(path, args, timeout, milliseconds(200)));
    if (outcome.timedOut)
        throw WhisperError::timeout();
    if (outcome.status != 0)
        throw WhisperError::nonZeroExit(outcome.status, utf8OrEmpty(outcome.standardError));
}

} // namespace WhisperService
