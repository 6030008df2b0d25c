#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// A typed failure that carries the text callers show or log (a Swift
// error's localized description). Services whose callers handle failures of
// several kinds at once (a transcription can fail in the transcriber, in a
// Whisper tool or in the platform) derive theirs from it.
class DescribedError : public std::exception
{
public:
    virtual QString description() const = 0;
    const char* what() const noexcept override;

private:
    mutable QByteArray m_what;
};

// A failure of the platform beneath a service, passed on as it is: a child
// process that cannot start, a folder that cannot be made, a media file
// that cannot be read.
class PlatformError : public DescribedError
{
public:
    explicit PlatformError(QString text, int errorNumber = 0)
        : m_text(std::move(text))
        , m_errorNumber(errorNumber)
    {
    }

    // "<what>: <strerror(errorNumber)>"
    static PlatformError fromErrno(const QString& what, int errorNumber);

    QString description() const override { return m_text; }
    // The errno value behind it, 0 when none.
    int errorNumber() const { return m_errorNumber; }

private:
    QString m_text;
    int m_errorNumber;
};
