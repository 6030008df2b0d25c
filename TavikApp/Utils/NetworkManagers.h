#pragma once

class QNetworkAccessManager;
class QObject;

// The program's own access managers are made here, so that the process can
// end them before its static destruction: each runs its requests on a
// thread of its own, and a request still running then finds Qt's network
// globals gone. Main thread.
namespace NetworkManagers {

// A new access manager, a child of `parent`.
QNetworkAccessManager* make(QObject* parent = nullptr);

// Deletes every manager make() gave that still exists (their requests end
// unanswered, their threads with them). For the end of the process only:
// their owners are not told, and nothing may send a request afterwards.
void endAll();

} // namespace NetworkManagers
