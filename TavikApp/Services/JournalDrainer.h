#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// The journal "pending.jsonl" that the native host leaves while nobody
// listens on the socket: the socket's lines, where an unterminated last line
// still counts. Read once at start, then removed.
namespace JournalDrainer {

// Hands each non-empty line at most maxIPCMessageBytes long to `handler`, in
// file order, on the calling thread, then deletes the journal. The journal is
// first renamed aside (`path` + ".draining"), so lines the host appends
// meanwhile land in a new journal for the next start; a file left aside by
// a drain that was cut short is drained first. A journal over
// maxJournalBytes is deleted unread; a missing or unreadable one is left alone.
void drain(const QString& path, const std::function<void(const QByteArray& line)>& handler);

} // namespace JournalDrainer
