#pragma once

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

// What the process writes to standard error while this lives, caught in a
// pipe (a file would be held to a test's file-size limit) and given back by
// text(); what overflows the pipe is dropped rather than blocking the writer.
class StandardError
{
public:
    StandardError()
    {
        std::fflush(stderr);
        if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_pipe[1], STDERR_FILENO);
    }
    ~StandardError()
    {
        restore();
        for (int fd : m_pipe) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    StandardError(const StandardError&) = delete;
    StandardError& operator=(const StandardError&) = delete;

    // What was written so far; standard error is given back first.
    QString text()
    {
        restore();
        char buffer[4096];
        for (ssize_t n; m_pipe[0] >= 0 && (n = ::read(m_pipe[0], buffer, sizeof buffer)) > 0;)
            m_text.append(buffer, n);
        return QString::fromLocal8Bit(m_text);
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    int m_pipe[2] = {-1, -1};
    int m_saved = -1;
    QByteArray m_text;
};
