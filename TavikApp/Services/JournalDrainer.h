#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The journal "pending.jsonl" that the native host leaves while nobody
// listens on the socket: the socket's lines, where an unterminated last line
// still counts.
//
// The journal is first renamed aside ("pending.jsonl.draining"), so lines
// the host appends meanwhile land in a new journal, and read a bounded
// buffer at a time, so a full journal never holds the caller up. The file
// aside goes only when the caller says that every line taken from it is
// stored (finishFile()); one found at open() was left by a drain that ended
// before that (a kill, a crash) and is drained again first, then the
// journal. A journal over maxJournalBytes is deleted unread; a missing or
// unreadable one is left alone.
class JournalDrainer
{
public:
    explicit JournalDrainer(QString journalPath);

    QString journalPath() const { return m_journalPath; }
    QString asidePath() const { return m_journalPath + QStringLiteral(".draining"); }

    // Opens the file left aside, else sets the journal aside and opens it.
    // False when there is nothing to drain.
    bool open();
    // The next non-empty line of at most maxIPCMessageBytes, in file order
    // (longer ones are logged and skipped). False at the end of the file:
    // then finishFile().
    bool next(QByteArray* line);
    // The file open now was left aside by an earlier drain: some of its
    // lines may be stored already.
    bool isResumed() const { return m_resumed; }
    // Every line taken is stored: removes the file aside, then opens the
    // journal when the file was an earlier drain's. False when nothing
    // more is to be drained.
    bool finishFile();

private:
    bool openAside(bool resumed);
    bool fill();

    QString m_journalPath;
    QFile m_file;
    bool m_resumed = false;
    QByteArray m_buffer;
    qsizetype m_at = 0;
    qint64 m_read = 0;
    bool m_atEnd = false;
    // Bytes of an oversized line skipped so far, -1 when none is being skipped.
    qint64 m_skipping = -1;
};
