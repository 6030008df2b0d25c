#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <optional>

// The journal "pending.jsonl" that the native host leaves while nobody
// listens on the socket: the socket's lines, where an unterminated last line
// still counts.
//
// A journal is first renamed aside ("pending.jsonl.draining"), under the
// lock the host appends under, so lines the host appends meanwhile land in a
// new journal (its end is read under that lock too), and read a bounded buffer at
// a time, so a full journal never holds the caller up. A file goes only
// when what its lines made is stored: the caller says so (finishFile())
// after the save that holds its last line. While the page its lines left
// open is still open (the tracker's), it stays as "pending.jsonl.held",
// until release() sees that page closed. Files found at open() were left by
// a run that ended before (a kill, a crash): they are read again first, the
// held one before the one aside, then the journal. A journal the hosts
// write while the program runs is taken the same way (takeJournal()).
//
// The lock is never waited for long: a host stopped while it holds it (a
// browser stopped from its terminal) must not hold the program up. A
// journal that cannot be locked stays where it is for a later take; a file
// whose end cannot be read under the lock waits (isWaitingForLock()) until
// retry().
//
// A file over maxJournalBytes is deleted unread; a missing one is nothing,
// an unreadable one stays.
class JournalDrainer
{
public:
    explicit JournalDrainer(QString journalPath);

    QString journalPath() const { return m_journalPath; }
    QString asidePath() const { return asidePathOf(m_journalPath); }
    static QString asidePathOf(const QString& journalPath) { return journalPath + QStringLiteral(".draining"); }
    QString heldPath() const { return m_journalPath + QStringLiteral(".held"); }

    // Appends `lines` (whole lines) to the file aside of the journal at
    // `journalPath`, which the next start reads first as one left by an
    // earlier run; all or nothing, within maxJournalBytes. The failure, or
    // empty.
    static QString keepAside(const QString& journalPath, const QByteArray& lines);

    // At the start: opens the first file to read. False when there is none
    // (or the journal is locked: takeJournal() later).
    bool open();
    // While the program runs: sets the journal aside and opens it, unless a
    // file is open (one read to its end stays open until finishFile()), a
    // file aside waits for the next start, or the journal is missing or
    // locked. False then.
    bool takeJournal();
    // The next non-empty line of at most maxIPCMessageBytes, in file order
    // (longer ones are logged and skipped). False at the end of the file:
    // then finishFile().
    bool next(QByteArray* line);
    // A file is open and not read to its end.
    bool isReading() const { return m_file.isOpen() && !m_ended; }
    // The file open now was left by an earlier run: some of what its lines
    // make may be stored already.
    bool isResumed() const { return m_resumed; }
    // Its end is read under the hosts' lock, which a host holds: next()
    // gives nothing until retry().
    bool isWaitingForLock() const { return m_waitingForLock; }
    void retry() { m_waitingForLock = false; }

    // What the lines of the file read to its end made is stored. With
    // `openPage` (the start of the page the tracker holds open) the file
    // is kept until that page closes. Then, with `openNext`, opens the next
    // file: false when none is left to read.
    bool finishFile(const std::optional<QDateTime>& openPage, bool openNext = true);
    // After a save: the held file goes once its page is no longer the open one.
    void release(const std::optional<QDateTime>& openPage);
    // A file is kept for a page still open.
    bool isHolding() const { return m_heldPage.has_value(); }

private:
    enum class Reading { none, held, aside };

    // `fd`: the file already open (the journal just set aside).
    bool openFile(Reading which, bool resumed, int fd = -1);
    bool setJournalAside();
    bool fill();

    QString m_journalPath;
    QFile m_file;
    Reading m_reading = Reading::none;
    bool m_resumed = false;
    bool m_waitingForLock = false;
    std::optional<QDateTime> m_heldPage;
    QByteArray m_buffer;
    qsizetype m_at = 0;
    qint64 m_read = 0;
    bool m_atEnd = false;
    bool m_ended = false;
    // Bytes of an oversized line skipped so far, -1 when none is being skipped.
    qint64 m_skipping = -1;
};
