#include "Settle.h"

#include "TestBackend.h"
#include "TestWait.h"

#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/Services/Sync/CloudDataSyncService.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <memory>
#include <optional>
#include <unistd.h>
#include <xcb/xcb.h>

using namespace Qt::StringLiterals;

namespace {

template <typename Reply>
using XReply = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
XReply<Reply> own(Reply* reply)
{
    return XReply<Reply>(reply, &std::free);
}

// Qt's own connection to the X server; none off X.
xcb_connection_t* qtConnection()
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The size the X server gives `window`; none off X. (Not its place: for a
// dialog placed over its parent, Qt and the server differ by the title bar
// for good.)
std::optional<QSize> serverSize(const QWindow& window)
{
    xcb_connection_t* c = qtConnection();
    if (!c)
        return std::nullopt;
    const auto geometry = own(xcb_get_geometry_reply(c, xcb_get_geometry(c, xcb_window_t(window.winId())), nullptr));
    return geometry ? QSize(geometry->width, geometry->height) : QSize();
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    const auto reply = own(xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(qstrlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The 32-bit values of a property; empty when it is not set.
QList<quint32> values(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    const auto reply = own(xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 4096), nullptr));
    QList<quint32> out;
    if (!reply || reply->format != 32)
        return out;
    const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    for (int i = 0; i < count; ++i)
        out.append(data[i]);
    return out;
}

bool managedAndShown(xcb_connection_t* c, xcb_window_t root, qint64 pid)
{
    const xcb_atom_t clients = atom(c, "_NET_CLIENT_LIST");
    const xcb_atom_t pidAtom = atom(c, "_NET_WM_PID");
    const xcb_atom_t extents = atom(c, "_NET_FRAME_EXTENTS");
    for (const quint32 window : values(c, root, clients, XCB_ATOM_WINDOW)) {
        if (values(c, window, pidAtom, XCB_ATOM_CARDINAL).value(0) != quint32(pid)
            || values(c, window, extents, XCB_ATOM_CARDINAL).size() != 4)
            continue;
        const auto attributes = own(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
            return true;
    }
    return false;
}

} // namespace

namespace Settle {

bool pushes(std::initializer_list<const TestBackend*> servers)
{
    const QList<const TestBackend*> all(servers);
    return TestWait::until([&all] {
        if (CloudDataSyncService::pushesPending() || AppLogService::Testing::busy())
            return false;
        for (const TestBackend* server : all) {
            if (server->inFlight() > 0)
                return false;
        }
        return true;
    });
}

namespace {

// Processes whose parent is this one, zombies included, from /proc.
int childCount()
{
    const QByteArray self = QByteArray::number(qint64(::getpid()));
    int count = 0;
    const QStringList pids = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        if (!pid.front().isDigit())
            continue;
        QFile stat(u"/proc/"_s + pid + u"/stat"_s);
        if (!stat.open(QIODevice::ReadOnly))
            continue; // gone meanwhile
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1 && rest.at(1) == self)
            ++count;
    }
    return count;
}

} // namespace

bool children()
{
    return TestWait::until([] { return childCount() == 0; });
}

bool network(const QNetworkAccessManager& network)
{
    return TestWait::until([&network] { return network.findChildren<QNetworkReply*>().isEmpty(); });
}

Replies::Replies(QNetworkAccessManager& network)
{
    connect(&network, &QNetworkAccessManager::finished, this, [this] { ++m_ended; });
}

bool posted()
{
    bool ran = false;
    // Dropped with `context` if the wait gives up first.
    QObject context;
    QMetaObject::invokeMethod(
        &context, [&ran] { ran = true; }, Qt::QueuedConnection);
    return TestWait::until([&ran] { return ran; });
}

bool busAnswers(const QDBusMessage& call)
{
    // Not a blocking call: a stand-in of this process answers from the
    // event loop. The bus thread hands each answer to the event loop in the
    // order they came, so this one's is delivered after the program's.
    const QDBusPendingCallWatcher watcher(QDBusConnection::sessionBus().asyncCall(call, TestWait::eventuallyMs));
    bool answered = false;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, [&answered] { answered = true; });
    return TestWait::until([&answered] { return answered; });
}

Paints::Paints(QWidget& window) : m_window(window.window())
{
    // A window covered by opaque children gets no paint event of its own.
    QCoreApplication::instance()->installEventFilter(this);
}

Paints::~Paints()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool Paints::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && watched->isWidgetType()
        && static_cast<QWidget*>(watched)->window() == m_window)
        ++m_count;
    return false;
}

bool painted(QWidget& widget)
{
    QWidget* window = widget.window();
    const Paints paints(*window);
    window->update();
    // The backing store is flushed to the screen in the same step as the
    // paint, before the event loop turns again.
    return TestWait::until([&paints] { return paints.count() > 0; });
}

bool framed(QWidget& widget)
{
    QWidget* window = widget.window();
    const Qt::WindowType type = window->windowType();
    const bool decorated = !(window->windowFlags() & (Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint))
        && type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen;
    const auto state = [window, decorated]() -> QString {
        const QWindow* handle = window->windowHandle();
        if (!handle || !handle->isExposed())
            return QStringLiteral("not exposed");
        if (decorated && handle->frameMargins().isNull())
            return QStringLiteral("no frame");
        // A resize of a shown window reaches the server through the manager, later.
        const std::optional<QSize> server = serverSize(*handle);
        const QSize meant = handle->size() * handle->devicePixelRatio();
        if (server && *server != meant)
            return QStringLiteral("%1x%2 on the server, %3x%4 meant")
                .arg(server->width())
                .arg(server->height())
                .arg(meant.width())
                .arg(meant.height());
        return {};
    };
    if (!TestWait::until([&state] { return state().isEmpty(); })) {
        qWarning("%s: %s", window->metaObject()->className(), qPrintable(state()));
        return false;
    }
    return painted(*window);
}

bool withdrawn(QWidget& widget)
{
    xcb_connection_t* c = qtConnection();
    const QWindow* handle = widget.window()->windowHandle();
    if (!c || !handle)
        return true;
    const xcb_atom_t state = atom(c, "WM_STATE");
    const auto id = xcb_window_t(handle->winId());
    return TestWait::until([&] { return values(c, id, state, state).value(0, 0) == 0; });
}

bool managedWindowOf(qint64 pid)
{
    // A connection of its own: the test may have none.
    int screen = 0;
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> c(xcb_connect(nullptr, &screen),
                                                                         &xcb_disconnect);
    if (xcb_connection_has_error(c.get()))
        return false;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c.get()));
    for (int i = 0; i < screen && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    return TestWait::until([&] { return managedAndShown(c.get(), root, pid); });
}

} // namespace Settle
