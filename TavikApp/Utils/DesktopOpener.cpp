#include "DesktopOpener.h"

#include "ChildProcess.h"
#include "DescribedError.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>

Q_LOGGING_CATEGORY(lcOpener, "tavik.opener", QtInfoMsg)

using namespace Qt::StringLiterals;

namespace DesktopOpener {

namespace {

QMutex handlerMutex;
std::function<bool(const QUrl&)> testHandler;

} // namespace

bool open(const QUrl& url)
{
    std::function<bool(const QUrl&)> handler;
    {
        QMutexLocker lock(&handlerMutex);
        handler = testHandler;
    }
    if (handler)
        return handler(url);
    if (!url.isValid() || url.scheme().isEmpty()) {
        qCInfo(lcOpener) << "not opened: no scheme";
        return false;
    }
    const std::optional<QString> found = ChildProcess::findOnPath(u"xdg-open"_s);
    if (!found) {
        qCInfo(lcOpener) << "not opened: no xdg-open on PATH";
        return false;
    }
    const QString opener = *found;
    try {
        ChildProcess::startDetached(opener, {url.toString(QUrl::FullyEncoded)});
        return true;
    } catch (const PlatformError& error) {
        qCInfo(lcOpener) << "could not start" << opener << error.description();
        return false;
    }
}

namespace Testing {

void setHandler(std::function<bool(const QUrl&)> handler)
{
    QMutexLocker lock(&handlerMutex);
    testHandler = std::move(handler);
}

} // namespace Testing

} // namespace DesktopOpener
