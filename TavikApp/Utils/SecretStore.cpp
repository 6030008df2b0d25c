#include "SecretStore.h"

#include <QCoro/QCoroSignal>
#include <memory>
#include <qt6keychain/keychain.h>

namespace {

struct LaterDeleter
{
    void operator()(QKeychain::Job* job) const { job->deleteLater(); }
};

template <typename JobType>
std::unique_ptr<JobType, LaterDeleter> makeJob(const QString& service, const QString& key)
{
    std::unique_ptr<JobType, LaterDeleter> job(new JobType(service));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// Starts the job and waits for its end. The wait is armed before the start:
// a job may finish inside start() when no backend exists.
QCoro::Task<void> run(QKeychain::Job* job)
{
    auto finished = qCoro(job, &QKeychain::Job::finished);
    job->start();
    co_await std::move(finished);
}

QString describe(const QKeychain::Job& job)
{
    return QStringLiteral("error=%1 %2").arg(int(job.error())).arg(job.errorString());
}

} // namespace

SecretStore::SecretStore(QString service, QString key)
    : m_service(std::move(service))
    , m_key(std::move(key))
{
}

QCoro::Task<SecretStore::ReadResult> SecretStore::read() const
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, m_key);
    co_await run(job.get());
    ReadResult result;
    if (job->error() == QKeychain::NoError) {
        result.status = ReadResult::Status::found;
        result.text = job->textData();
    } else if (job->error() == QKeychain::EntryNotFound) {
        result.status = ReadResult::Status::notFound;
    } else {
        result.error = describe(*job);
    }
    co_return result;
}

QCoro::Task<SecretStore::WriteResult> SecretStore::write(QString text) const
{
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, m_key);
    job->setTextData(text);
    co_await run(job.get());
    WriteResult result;
    result.ok = job->error() == QKeychain::NoError;
    if (!result.ok)
        result.error = describe(*job);
    co_return result;
}

QCoro::Task<SecretStore::WriteResult> SecretStore::remove() const
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, m_key);
    co_await run(job.get());
    WriteResult result;
    result.ok = job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
    if (!result.ok)
        result.error = describe(*job);
    co_return result;
}
