// What the store benchmarks share: today's work day as the program reads it,
// moments spread over it and the days before, a store file seeded once per
// process, and the floor's prepared SQL.
#pragma once

#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TavikAppContainer.h"
#include "TavikAppCore/Services/WorkDay.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace BenchStore {

struct Day
{
    QDateTime now, start, end;
};

// Today's work day in the system's zone, taken once per process.
inline const Day& today()
{
    static const Day day = [] {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QTimeZone zone = QTimeZone::systemTimeZone();
        return Day{now, WorkDay::start(now, WorkDay::window(), zone), WorkDay::end(now, WorkDay::window(), zone)};
    }();
    return day;
}

// A moment `i` of `of` steps into today's first 20 hours, or into the 29 days before.
inline QDateTime todayAt(int i, int of)
{
    return today().start.addSecs(qint64(i) * 20 * 3600 / of);
}
inline QDateTime earlier(int i, int of)
{
    return today().start.addSecs(-qint64(i + 1) * 29 * 24 * 3600 / of);
}

// A new store file `name` in the process's temporary folder, filled by `seed`
// in one context and saved; any failure ends the program.
inline std::unique_ptr<RecordStore> seeded(const std::function<void(RecordContext&)>& seed,
                                           const QString& name = QStringLiteral("bench.store"))
{
    static QTemporaryDir dir;
    QString error;
    auto made = RecordStore::openFile(dir.filePath(name), TavikAppContainer::schema(), &error);
    if (!made)
        qFatal("store: %s", qPrintable(error));
    RecordContext ctx(*made);
    seed(ctx);
    if (!ctx.save(&error))
        qFatal("save: %s", qPrintable(error));
    return made;
}

// A forward-only prepared query, run with `binds`; a refusal ends the program.
inline QSqlQuery select(QSqlDatabase db, const QString& sql, const QVariantList& binds)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        qFatal("prepare %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    for (const QVariant& v : binds)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("exec %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q;
}

} // namespace BenchStore
