#pragma once

#include <QtGlobal>
#include <csignal>
#include <sys/resource.h>

// This process's file-size limit lowered for the scope, SIGXFSZ ignored: a
// write past it fails with EFBIG (File too large), as a full disk fails it,
// also for root, whom folder modes would not stop. Children started
// meanwhile inherit it.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes)
    {
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        m_set = ::getrlimit(RLIMIT_FSIZE, &m_saved) == 0;
        rlimit lowered = m_saved;
        lowered.rlim_cur = rlim_t(bytes);
        m_set = m_set && ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit() { lift(); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Whether the limit holds (check it: a test without it proves nothing).
    bool isSet() const { return m_set; }

    void lift()
    {
        if (m_set)
            ::setrlimit(RLIMIT_FSIZE, &m_saved);
        m_set = false;
        if (m_previousHandler != SIG_ERR)
            std::signal(SIGXFSZ, m_previousHandler);
        m_previousHandler = SIG_ERR;
    }

private:
    rlimit m_saved = {};
    bool m_set = false;
    void (*m_previousHandler)(int) = SIG_ERR;
};
