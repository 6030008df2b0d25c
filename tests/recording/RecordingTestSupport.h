#pragma once

#include "support/CoroWait.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"

#include "TavikApp/Services/AppLogService.h"
#include "TavikApp/Services/SpeechTranscriber.h"
#include "TavikApp/Services/WhisperService.h"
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

// Blocking work on the transcription pool, awaited in the test's event loop.
template <typename F>
auto settle(F work, int timeoutMs = 60000)
{
    return CoroWait::settle(PoolTask::run(WhisperService::pool(), std::move(work)), timeoutMs);
}

template <typename T>
QCoro::Task<> keepOutcome(QCoro::Task<T> task, std::shared_ptr<CoroWait::Settled<T>> out)
{
    try {
        out->value = co_await std::move(task);
    } catch (...) {
        out->failure = std::current_exception();
    }
    out->done = true;
}

// A call still running while the test goes on; wait with QTRY_VERIFY(done()).
template <typename T>
struct Running
{
    std::shared_ptr<CoroWait::Settled<T>> state;
    QCoro::Task<> task;

    bool done() const { return state->done; }
};

template <typename T>
Running<T> start(QCoro::Task<T>&& task)
{
    auto state = std::make_shared<CoroWait::Settled<T>>();
    QCoro::Task<> keeping = keepOutcome(std::move(task), state);
    return {state, std::move(keeping)};
}

// Blocking work started on the transcription pool.
template <typename F>
auto startOnPool(F work)
{
    return start(PoolTask::run(WhisperService::pool(), std::move(work)));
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

template <typename E>
std::optional<E> failureAs(const std::exception_ptr& failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const E& e) {
        return e;
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace RecordingTest
