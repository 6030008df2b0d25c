#include "ForwardingPage.h"

#include "DescribedError.h"
#include "DesktopOpener.h"

#include <QFile>
#include <QLoggingCategory>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcForwarding, "tavik.opener.page", QtInfoMsg)

using namespace Qt::StringLiterals;

QByteArray ForwardingPage::html(const QUrl& target)
{
    // A refresh's address runs to the end of the attribute: nothing in it
    // needs quoting beyond the attribute's own escapes.
    const QString address = target.toString(QUrl::FullyEncoded).toHtmlEscaped();
    return (u"<!DOCTYPE html>\n<html lang=\"ko\"><head><meta charset=\"utf-8\">"
            u"<meta name=\"referrer\" content=\"no-referrer\">"
            u"<meta http-equiv=\"refresh\" content=\"0;url="_s
            + address + u"\"><title>이동 중</title></head>\n<body><p><a href=\""_s + address
            + u"\">계속하려면 누르세요.</a></p></body></html>\n"_s)
        .toUtf8();
}

std::unique_ptr<ForwardingPage> ForwardingPage::open(const QUrl& target)
{
    std::unique_ptr<ForwardingPage> page;
    try {
        page.reset(new ForwardingPage);
    } catch (const PlatformError& error) {
        qCInfo(lcForwarding) << "no page:" << error.description();
        return nullptr;
    }
    // Made here, by nobody else first (O_EXCL), and readable by us alone.
    const int fd =
        ::open(QFile::encodeName(page->path()).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        qCInfo(lcForwarding) << "no page:" << std::strerror(errno);
        return nullptr;
    }
    QFile file;
    const QByteArray text = html(target);
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    if (file.write(text) != text.size() || !file.flush()) {
        qCInfo(lcForwarding) << "no page:" << file.errorString();
        return nullptr;
    }
    file.close();
    if (!DesktopOpener::open(QUrl::fromLocalFile(page->path())))
        return nullptr;
    return page;
}
