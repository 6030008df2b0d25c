#include "JournalDrainer.h"

#include "TavikApp/Utils/SecurityPolicy.h"
#include "TavikApp/Services/Diagnostics/VQLog.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// What one read takes: a few of them per slice of the intake.
constexpr qint64 chunkBytes = 256 * 1024;

void removeOversized(const QByteArray& path, qint64 size)
{
    VQLog::write(u"journal exceeded max bytes="_s + QString::number(size) + u"; removing"_s);
    ::unlink(path.constData());
}

// A host holds the lock the hosts append under (flock on the journal) for
// one write; one that holds it longer has been stopped.
constexpr int lockTries = 20;

bool lockExclusive(int fd)
{
    for (int attempt = 0; attempt < lockTries; ++attempt) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// The size of a regular file at `path`, or -1.
qint64 regularFileSize(const QByteArray& path)
{
    struct stat info = {};
    if (::stat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    return info.st_size;
}

} // namespace

JournalDrainer::JournalDrainer(QString journalPath) : m_journalPath(std::move(journalPath)) {}

QString JournalDrainer::keepAside(const QString& journalPath, const QByteArray& lines)
{
    const QByteArray path = QFile::encodeName(asidePathOf(journalPath));
    constexpr int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC;
    bool made = false;
    int fd = ::open(path.constData(), flags);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(path.constData(), flags | O_CREAT | O_EXCL, 0600);
        made = fd >= 0;
    }
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    QString failure;
    struct stat before = {};
    if (::fstat(fd, &before) != 0 || !S_ISREG(before.st_mode)) {
        failure = u"not a regular file"_s;
    } else if (before.st_size + lines.size() > SecurityPolicy::maxJournalBytes) {
        failure = u"the journal would exceed its limit"_s;
    } else if (const ssize_t written = ::write(fd, lines.constData(), size_t(lines.size()));
               written != ssize_t(lines.size())) {
        failure = QString::fromLocal8Bit(std::strerror(written < 0 ? errno : ENOSPC));
        // Never half a line, and what the file held stays: the next start reads whole lines only.
        if (::ftruncate(fd, before.st_size) != 0)
            failure += u"; a partial line stays"_s;
    }
    ::close(fd);
    // A file made for lines that did not go in would be read as kept.
    if (!failure.isEmpty() && made)
        ::unlink(path.constData());
    return failure;
}

bool JournalDrainer::open()
{
    // Their lines came before the journal's, the held one's first.
    for (const Reading which : {Reading::held, Reading::aside}) {
        const QByteArray path = QFile::encodeName(which == Reading::held ? heldPath() : asidePath());
        const qint64 size = regularFileSize(path);
        if (size < 0)
            continue;
        if (size > SecurityPolicy::maxJournalBytes)
            removeOversized(path, size);
        else if (openFile(which, true))
            return true;
        if (::access(path.constData(), F_OK) == 0)
            return false; // unreadable: every file stays
    }
    return setJournalAside();
}

bool JournalDrainer::takeJournal()
{
    if (m_file.isOpen() || regularFileSize(QFile::encodeName(asidePath())) >= 0)
        return false;
    return setJournalAside();
}

bool JournalDrainer::setJournalAside()
{
    const QByteArray journal = QFile::encodeName(m_journalPath);
    const int fd = ::open(journal.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Set aside under the hosts' lock: a host that holds it has checked that
    // its file is the journal and writes its line first; one that takes it
    // later finds another file at the path and writes there.
    struct stat opened = {};
    struct stat atPath = {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || !lockExclusive(fd)
        || ::lstat(journal.constData(), &atPath) != 0 || atPath.st_dev != opened.st_dev
        || atPath.st_ino != opened.st_ino) {
        ::close(fd);
        return false;
    }
    if (atPath.st_size > SecurityPolicy::maxJournalBytes) {
        removeOversized(journal, atPath.st_size);
        ::close(fd);
        return false;
    }
    const QByteArray aside = QFile::encodeName(asidePath());
    if (::rename(journal.constData(), aside.constData()) != 0) {
        ::close(fd);
        return false;
    }
    ::flock(fd, LOCK_UN);
    return openFile(Reading::aside, false, fd);
}

bool JournalDrainer::openFile(Reading which, bool resumed, int fd)
{
    // Unbuffered: the end is read again under the lock (fill()).
    if (fd >= 0) {
        if (!m_file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            return false;
        }
    } else {
        m_file.setFileName(which == Reading::held ? heldPath() : asidePath());
        if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return false;
    }
    m_reading = which;
    m_resumed = resumed;
    m_buffer.clear();
    m_at = 0;
    m_read = 0;
    m_atEnd = false;
    m_ended = false;
    m_waitingForLock = false;
    m_skipping = -1;
    return true;
}

bool JournalDrainer::finishFile(const std::optional<QDateTime>& openPage, bool openNext)
{
    if (!m_file.isOpen())
        return false;
    m_file.close();
    m_buffer.clear();
    const Reading finished = std::exchange(m_reading, Reading::none);
    const QByteArray held = QFile::encodeName(heldPath());
    const QByteArray aside = QFile::encodeName(asidePath());
    if (!openPage) {
        ::unlink(finished == Reading::held ? held.constData() : aside.constData());
        release(openPage);
    } else if (finished == Reading::held) {
        m_heldPage = openPage;
    } else if (m_heldPage == openPage) {
        // The held file opened that page and replays it; this one only
        // went on with it, and what it made is stored.
        ::unlink(aside.constData());
    } else {
        release(std::nullopt);
        if (::rename(aside.constData(), held.constData()) != 0)
            return false; // the journal must not take its name
        m_heldPage = openPage;
    }
    if (!openNext)
        return false;
    if (finished == Reading::held && regularFileSize(aside) >= 0)
        return openFile(Reading::aside, true);
    return setJournalAside();
}

void JournalDrainer::release(const std::optional<QDateTime>& openPage)
{
    if (!m_heldPage || m_heldPage == openPage)
        return;
    // A held file is read again from its start when a later run finds it.
    if (m_reading != Reading::held)
        ::unlink(QFile::encodeName(heldPath()).constData());
    m_heldPage.reset();
}

bool JournalDrainer::fill()
{
    if (m_atEnd)
        return false;
    m_buffer.remove(0, m_at);
    m_at = 0;
    // The host may have appended since the size was read: the limit holds.
    const qint64 want = std::min(chunkBytes, SecurityPolicy::maxJournalBytes - m_read);
    const qsizetype had = m_buffer.size();
    m_buffer.resize(had + want);
    qint64 got = want > 0 ? m_file.read(m_buffer.data() + had, want) : 0;
    // The last read takes the hosts' lock: a line being written when the
    // file was set aside is whole by then.
    if (got == 0 && want > 0) {
        if (!lockExclusive(int(m_file.handle()))) {
            m_buffer.resize(had);
            m_waitingForLock = true;
            return false;
        }
        got = m_file.read(m_buffer.data() + had, want);
        ::flock(int(m_file.handle()), LOCK_UN);
    }
    m_buffer.resize(had + std::max<qint64>(got, 0));
    if (got <= 0) {
        m_atEnd = true;
        return false;
    }
    m_read += got;
    return true;
}

bool JournalDrainer::next(QByteArray* line)
{
    if (!isReading() || m_waitingForLock)
        return false;
    const auto ended = [this] {
        m_ended = true;
        return false;
    };
    for (;;) {
        if (m_skipping >= 0) {
            const qsizetype feed = m_buffer.indexOf('\n', m_at);
            if (feed >= 0) {
                VQLog::write(u"journal dropped oversized line bytes="_s + QString::number(m_skipping + feed - m_at));
                m_skipping = -1;
                m_at = feed + 1;
                continue;
            }
            m_skipping += m_buffer.size() - m_at;
            m_at = m_buffer.size();
            if (!fill()) {
                if (m_waitingForLock)
                    return false;
                VQLog::write(u"journal dropped oversized final line bytes="_s + QString::number(m_skipping));
                m_skipping = -1;
                return ended();
            }
            continue;
        }
        const qsizetype feed = m_buffer.indexOf('\n', m_at);
        if (feed >= 0) {
            const qsizetype start = m_at;
            const qsizetype length = feed - start;
            m_at = feed + 1;
            if (length > SecurityPolicy::maxIPCMessageBytes)
                VQLog::write(u"journal dropped oversized line bytes="_s + QString::number(length));
            else if (length > 0) {
                *line = m_buffer.mid(start, length);
                return true;
            }
            continue;
        }
        const qsizetype rest = m_buffer.size() - m_at;
        if (rest > SecurityPolicy::maxIPCMessageBytes) {
            m_skipping = 0;
            continue;
        }
        if (!fill()) {
            if (m_waitingForLock)
                return false;
            if (rest == 0)
                return ended();
            *line = m_buffer.mid(m_at, rest); // the last line needs no line feed
            m_at = m_buffer.size();
            return true;
        }
    }
}
