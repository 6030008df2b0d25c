#include "JournalDrainer.h"

#include "TavikApp/Services/SecurityPolicy.h"
#include "TavikApp/Services/VQLog.h"

#include <cerrno>
#include <sys/stat.h>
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

bool JournalDrainer::open()
{
    const QByteArray aside = QFile::encodeName(asidePath());
    // Its lines came before the journal's, and renaming the journal onto it
    // would lose them.
    if (const qint64 size = regularFileSize(aside); size >= 0) {
        if (size > SecurityPolicy::maxJournalBytes)
            removeOversized(aside, size);
        else if (openAside(true))
            return true;
        if (::access(aside.constData(), F_OK) == 0)
            return false; // unreadable: both files stay
    }
    return openAside(false);
}

bool JournalDrainer::openAside(bool resumed)
{
    const QByteArray aside = QFile::encodeName(asidePath());
    const QByteArray journal = QFile::encodeName(m_journalPath);
    if (!resumed) {
        const qint64 size = regularFileSize(journal);
        if (size < 0)
            return false;
        if (size > SecurityPolicy::maxJournalBytes) {
            removeOversized(journal, size);
            return false;
        }
        if (::rename(journal.constData(), aside.constData()) != 0)
            return false;
    }
    m_file.setFileName(asidePath());
    if (!m_file.open(QIODevice::ReadOnly)) {
        if (!resumed) // as it was: the host may still append to it
            ::rename(aside.constData(), journal.constData());
        return false;
    }
    m_resumed = resumed;
    m_buffer.clear();
    m_at = 0;
    m_read = 0;
    m_atEnd = false;
    m_skipping = -1;
    return true;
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
    const qint64 got = want > 0 ? m_file.read(m_buffer.data() + had, want) : 0;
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
    if (!m_file.isOpen())
        return false;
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
                VQLog::write(u"journal dropped oversized final line bytes="_s + QString::number(m_skipping));
                m_skipping = -1;
                return false;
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
            if (rest == 0)
                return false;
            *line = m_buffer.mid(m_at, rest); // the last line needs no line feed
            m_at = m_buffer.size();
            return true;
        }
    }
}

bool JournalDrainer::finishFile()
{
    if (!m_file.isOpen())
        return false;
    m_file.close();
    m_buffer.clear();
    m_at = 0;
    const QByteArray aside = QFile::encodeName(asidePath());
    if (::unlink(aside.constData()) != 0 && errno != ENOENT)
        return false; // drained again at the next start
    return m_resumed && openAside(false);
}
