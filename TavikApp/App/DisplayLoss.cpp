#include "DisplayLoss.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QThread>
#include <atomic>
#include <xcb/xcb.h>

namespace {

QtMessageHandler previous = nullptr;
std::function<void()> lost;
std::atomic<bool> handled = false;

bool displayBroken()
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    return connection && xcb_connection_has_error(connection) != 0;
}

void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (previous)
        previous(type, context, message);
    // Qt passes this thread's own messages by this handler while it runs.
    if (type == QtDebugMsg || type == QtInfoMsg || !QCoreApplication::instance()
        || QThread::currentThread() != QCoreApplication::instance()->thread() || handled || !displayBroken())
        return;
    handled = true;
    if (lost)
        lost();
}

} // namespace

namespace DisplayLoss {

void install(std::function<void()> onLost)
{
    lost = std::move(onLost);
    previous = qInstallMessageHandler(&onMessage);
}

} // namespace DisplayLoss
