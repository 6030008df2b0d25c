#pragma once

#include "support/RunTask.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"

#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/Services/Recording/SpeechTranscriber.h"
#include "TavikApp/Services/Recording/WhisperService.h"
#include "TavikApp/Utils/PoolTask.h"

#include <QDir>
#include <QTest>
#include <memory>

// Shared by the meeting-recording tests.
namespace RecordingTest {

// Log uploads go to a backend that refuses them, so every filed line stays
// queued for LogLines. Call once per process, before the first log line.
inline std::unique_ptr<TestBackend> refusingLogBackend()
{
    auto backend = std::make_unique<TestBackend>();
    backend->setRefusing(true);
    qputenv("TAVIK_APP_API_BASE_URL", backend->baseUrl().toEncoded());
    return backend;
}

// A temporary home with a temporary folder of its own ($TMPDIR), so the
// work folders of one test are all that is there; the log queue emptied.
class Home
{
public:
    Home()
    {
        QDir().mkpath(tmp());
        m_savedTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(tmp()));
        QTRY_VERIFY(!AppLogService::Testing::busy());
        AppLogService::Testing::clear();
    }
    ~Home()
    {
        if (m_savedTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_savedTmp);
    }

    QString path() const { return m_home.path(); }
    QString tmp() const { return m_home.path() + QStringLiteral("/tmp"); }
    QString localBin() const { return m_home.path() + QStringLiteral("/.local/bin"); }
    QString file(const QString& name) const { return m_home.path() + u'/' + name; }
    // Names in $TMPDIR that begin with `prefix`.
    QStringList leftovers(const QString& prefix) const
    {
        return QDir(tmp()).entryList({prefix + u'*'}, QDir::AllEntries | QDir::NoDotAndDotDot);
    }

private:
    TempHome m_home;
    QByteArray m_savedTmp;
};

// A transcription run to its end in the test's event loop (ffmpeg under a
// loaded machine can take a while).
template <typename T>
RunTask::Outcome<T> finish(QCoro::Task<T> task)
{
    return RunTask::run(std::move(task), 60000);
}

// Blocking work on the transcription pool, awaited in the test's event loop.
template <typename F>
auto settle(F work, int timeoutMs = 60000)
{
    return RunTask::run(PoolTask::run(WhisperService::pool(), std::move(work)), timeoutMs);
}

// The same, left running while the test goes on; wait for `->finished`.
template <typename F>
auto startOnPool(F work)
{
    return RunTask::start(PoolTask::run(WhisperService::pool(), std::move(work)));
}

inline QString kindName(WhisperService::WhisperError::Kind kind)
{
    using K = WhisperService::WhisperError::Kind;
    switch (kind) {
    case K::audioMissing: return QStringLiteral("audioMissing");
    case K::modelMissing: return QStringLiteral("modelMissing");
    case K::nonZeroExit: return QStringLiteral("nonZeroExit");
    case K::backendMissing: return QStringLiteral("backendMissing");
    case K::timeout: return QStringLiteral("timeout");
    case K::noOutput: return QStringLiteral("noOutput");
    }
    return {};
}

inline QString kindName(SpeechTranscriber::TranscriberError::Kind kind)
{
    using K = SpeechTranscriber::TranscriberError::Kind;
    switch (kind) {
    case K::recognizerUnsupported: return QStringLiteral("recognizerUnsupported");
    case K::recognizerUnavailable: return QStringLiteral("recognizerUnavailable");
    case K::onDeviceModelMissing: return QStringLiteral("onDeviceModelMissing");
    case K::audioMissing: return QStringLiteral("audioMissing");
    case K::audioTooShort: return QStringLiteral("audioTooShort");
    case K::chunkExportFailed: return QStringLiteral("chunkExportFailed");
    case K::engine: return QStringLiteral("engine");
    case K::permissionDenied: return QStringLiteral("permissionDenied");
    case K::noResult: return QStringLiteral("noResult");
    }
    return {};
}

// A failure as one line: "<type> <kind>: <description>".
inline QString failureText(const std::exception_ptr& failure)
{
    if (!failure)
        return QStringLiteral("none");
    try {
        std::rethrow_exception(failure);
    } catch (const WhisperService::WhisperError& e) {
        return QStringLiteral("WhisperError %1: %2").arg(kindName(e.kind()), e.description());
    } catch (const SpeechTranscriber::TranscriberError& e) {
        return QStringLiteral("TranscriberError %1: %2").arg(kindName(e.kind()), e.description());
    } catch (const PlatformError& e) {
        return QStringLiteral("PlatformError: ") + e.description();
    } catch (const std::exception& e) {
        return QStringLiteral("other: ") + QString::fromUtf8(e.what());
    }
}

} // namespace RecordingTest
