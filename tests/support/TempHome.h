#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A temporary home for one test: HOME, XDG_DATA_HOME, XDG_CONFIG_HOME and
// XDG_CACHE_HOME point into a fresh folder, and TZ is set; the previous
// values come back when it goes.
class TempHome
{
public:
    explicit TempHome(const QByteArray& timeZone = "UTC");
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    QString path() const { return m_dir.path(); }
    QString dataHome() const;   // $XDG_DATA_HOME
    QString configHome() const; // $XDG_CONFIG_HOME

    // Sets TZ for the process and makes Qt re-read it.
    static void setTimeZone(const QByteArray& tz);
    // A fixed-offset zone whose clock reads about noon now: a test that
    // works with "now" stays hours away from the work day's 06:00 turn.
    static QByteArray middayZone();

private:
    QTemporaryDir m_dir;
    QList<QPair<QByteArray, QByteArray>> m_saved;
    QList<QByteArray> m_unset;
};
