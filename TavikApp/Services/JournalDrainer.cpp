#include "JournalDrainer.h"

#include "TavikApp/Services/SecurityPolicy.h"
#include "TavikApp/Services/VQLog.h"

#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace JournalDrainer {

namespace {

void removeOversized(const QByteArray& path, qint64 size)
{
    VQLog::write(u"journal exceeded max bytes="_s + QString::number(size) + u"; removing"_s);
    ::unlink(path.constData());
}

} // namespace

namespace {

// Reads the file set aside, hands its lines on and deletes it.
void drainAside(const QByteArray& aside, const std::function<void(const QByteArray& line)>& handler)
{
    QFile file(QFile::decodeName(aside));
    if (!file.open(QIODevice::ReadOnly))
        return;
    // The host may have appended since the size was read.
    const QByteArray data = file.read(SecurityPolicy::maxJournalBytes + 1);
    if (data.size() > SecurityPolicy::maxJournalBytes) {
        removeOversized(aside, file.size());
        return;
    }
    file.close();

    qsizetype at = 0;
    while (at < data.size()) {
        const qsizetype feed = data.indexOf('\n', at);
        const qsizetype end = feed < 0 ? data.size() : feed;
        const qsizetype length = end - at;
        if (length > SecurityPolicy::maxIPCMessageBytes)
            VQLog::write((feed < 0 ? u"journal dropped oversized final line bytes="_s
                                   : u"journal dropped oversized line bytes="_s)
                         + QString::number(length));
        else if (length > 0)
            handler(data.mid(at, length));
        at = end + 1;
    }
    ::unlink(aside.constData());
}

bool isRegularFile(const QByteArray& native, struct stat& info)
{
    return ::stat(native.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

void drain(const QString& path, const std::function<void(const QByteArray& line)>& handler)
{
    const QByteArray native = QFile::encodeName(path);
    const QByteArray aside = native + ".draining";
    struct stat info = {};

    // A drain cut short (a crash, a kill) leaves its file aside; its lines
    // came before the journal's, and renaming the journal onto it would lose them.
    if (isRegularFile(aside, info)) {
        if (info.st_size > SecurityPolicy::maxJournalBytes)
            removeOversized(aside, info.st_size);
        else
            drainAside(aside, handler);
        if (::access(aside.constData(), F_OK) == 0)
            return; // unreadable: keep both files rather than overwrite it
    }

    if (!isRegularFile(native, info))
        return;
    if (info.st_size > SecurityPolicy::maxJournalBytes) {
        removeOversized(native, info.st_size);
        return;
    }
    if (::rename(native.constData(), aside.constData()) != 0)
        return;
    QFile probe(QFile::decodeName(aside));
    if (!probe.open(QIODevice::ReadOnly)) {
        ::rename(aside.constData(), native.constData());
        return;
    }
    probe.close();
    drainAside(aside, handler);
}

} // namespace JournalDrainer
