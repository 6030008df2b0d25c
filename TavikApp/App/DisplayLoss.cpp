#include "DisplayLoss.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <xcb/xcb.h>

namespace {

std::atomic<QtMessageHandler> previous = nullptr;
std::function<void()> lost; // set before any message can reach onMessage
std::atomic<bool> handled = false;

bool displayBroken()
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    return connection && xcb_connection_has_error(connection) != 0;
}

void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (const QtMessageHandler next = previous.load())
        next(type, context, message);
    else // in the moment of install()
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    if (type == QtDebugMsg || type == QtInfoMsg || !QCoreApplication::instance()
        || QThread::currentThread() != QCoreApplication::instance()->thread() || handled || !displayBroken())
        return;
    handled = true;
    // Meanwhile Qt prints this thread's messages itself, past this handler.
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
