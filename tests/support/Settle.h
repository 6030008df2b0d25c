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
