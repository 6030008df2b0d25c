#pragma once

#include <QObject>
#include <initializer_list>

class QDBusMessage;
class QNetworkAccessManager;
class QWidget;
class TestBackend;

// What a test waits for before it reads what the program's requests left,
// or before its servers go: conditions the program reports, never a pause.
namespace Settle {

// Every push of the cloud sync made so far has ended (its chain is empty),
// no request is in flight at `servers`, and no log upload is under way.
// False after TestWait::eventuallyMs.
[[nodiscard]] bool pushes(std::initializer_list<const TestBackend*> servers);

// No child of this process is left: every program it started has ended and
// been collected, so what a detached child writes (a fake browser's log) is
// all there. False after TestWait::eventuallyMs.
[[nodiscard]] bool children();

// `network` holds no reply: every request made through it has been answered
// and its reply deleted. ApiService hands a reply to deleteLater as it
// returns the answer, so the reply outlives its caller's run to its next
// wait, and any request made there holds a reply of its own: "nothing more
// was sent" is checked after this. False after TestWait::eventuallyMs.
[[nodiscard]] bool network(const QNetworkAccessManager& network);

// Counts the replies of one network manager as they end. A client awaits a
// reply directly on its `finished`, which the manager's own signal precedes
// in the same emission: once the count shows a reply, the code awaiting it
// has run up to its next wait. So "the late answer changed nothing" is
// checked after `QTRY_COMPARE(replies.ended(), server.requestCount())`.
class Replies : public QObject
{
public:
    explicit Replies(QNetworkAccessManager& network);
    int ended() const { return m_ended; }

private:
    int m_ended = 0;
};

// Every event and queued call posted to this thread before it has been
// delivered, deferred deletions included: a marker goes to the back of the
// queue and is awaited. For what the program defers "to a later turn of the
// event loop" (a queued slot, a closing dialog's deletion), and the marker
// for "nothing came of it" where nothing else is awaited.
[[nodiscard]] bool posted();

// Every answer that a service on the session bus gave to the calls this
// program made before has been handed to the code awaiting it. `call` (a
// harmless method of the same object, or anything to a name nobody owns,
// which the bus refuses) goes out on the program's own connection after
// them; the service answers in order, and the answers reach the event loop
// in order, its own last. One step of a chain: a call made by such a
// handler needs another round.
[[nodiscard]] bool busAnswers(const QDBusMessage& call);

// Counts the paint events of a window and its widgets.
class Paints : public QObject
{
public:
    explicit Paints(QWidget& window);
    ~Paints() override;
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    int m_count = 0;
};

// `widget`'s window has been painted, and so put on the screen, after
// everything the test did to it: a repaint of the whole window is asked for
// and awaited, after the layout and style changes already posted.
[[nodiscard]] bool painted(QWidget& widget);

// `widget`'s window is on the screen as the user sees it: exposed, framed
// by the window manager (a window it decorates has frame margins; popups
// and frameless windows have none), as large on the X server as the
// program means (a resize of a shown window goes through the manager), and
// painted since. Before a screenshot or a real drag; a drag's window is
// placed before it is shown, as a move of a shown one comes later.
[[nodiscard]] bool framed(QWidget& widget);

// The window manager has let go of `widget`'s hidden window (its WM_STATE
// is withdrawn), so that showing it again maps it anew: a show that comes
// before can be lost.
[[nodiscard]] bool withdrawn(QWidget& widget);

// A window of the process `pid` (a program the test started) is shown as
// the window manager keeps it: on the manager's client list, framed
// (_NET_FRAME_EXTENTS set) and viewable. False after TestWait::eventuallyMs.
[[nodiscard]] bool managedWindowOf(qint64 pid);

} // namespace Settle
