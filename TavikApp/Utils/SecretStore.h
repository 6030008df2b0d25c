#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// One item of the desktop's Secret Service (gnome-keyring, KWallet's
// secret service, ...) through QtKeychain: a text under a service and a key.
// Never falls back to a plaintext file. Every operation is asynchronous and
// runs on the calling thread's event loop (the main thread's); it may wait
// for as long as the desktop asks the user to unlock the keyring.
class SecretStore
{
public:
    SecretStore(QString service, QString key);

    const QString& service() const { return m_service; }
    const QString& key() const { return m_key; }

    struct ReadResult
    {
        enum class Status { found, notFound, failed };
        Status status = Status::failed;
        QString text;  // when found
        QString error; // when failed: what the Secret Service said, for log lines
    };

    struct WriteResult
    {
        bool ok = false;
        QString error; // when not ok
    };

    // Only "no such item" reads as notFound; no Secret Service, a locked
    // keyring or a refusal is a failure.
    QCoro::Task<ReadResult> read() const;
    // Replaces the item's text in place (created when missing).
    QCoro::Task<WriteResult> write(QString text) const;
    // Removing an item that does not exist succeeds.
    QCoro::Task<WriteResult> remove() const;

private:
    QString m_service;
    QString m_key;
};
