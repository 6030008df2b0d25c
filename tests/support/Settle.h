#pragma once

#include <QObject>
#include <initializer_list>

class QNetworkAccessManager;
class TestBackend;

// What a test waits for before it reads what the program's requests left,
// or before its servers go: conditions the program reports, never a pause.
namespace Settle {

// Every push of the cloud sync made so far has ended (its chain is empty),
// no request is in flight at `servers`, and no log upload is under way.
// False after TestWait::eventuallyMs.
[[nodiscard]] bool pushes(std::initializer_list<const TestBackend*> servers);

// Delivers every event posted so far, deferred deletions included: what a
// call left for the event loop (a queued slot, a closing dialog's deletion)
// has happened. The marker for "nothing came of it" where nothing else is
// awaited (no request, no timer).
void posted();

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

} // namespace Settle
