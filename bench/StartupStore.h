// The program's store as the start-up benchmarks find it: 5k tasks and 50k
// activity sessions over the last 90 days, linked to them, written to
// TavikAppContainer::storePath() (the run's temporary home).
#pragma once

#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Models/TavikAppContainer.h"

#include <QDateTime>
#include <QList>
#include <QUuid>
#include <cstdio>

namespace StartupStore {

constexpr int kSessions = 50'000;
constexpr int kTasks = 5'000;

inline void make()
{
    using namespace Qt::StringLiterals;
    auto store = TavikAppContainer::build(TavikAppContainer::storePath(),
                                          [](const QString& line) { std::fprintf(stderr, "%s\n", qPrintable(line)); });
    RecordContext context(*store);
    QList<QUuid> tasks;
    for (int i = 0; i < kTasks; ++i) {
        auto task = TaskModel::make(u"업무 %1: 보고서 정리와 회의 준비"_s.arg(i));
        tasks.append(task->id());
        context.insert(task);
    }
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-90);
    for (int i = 0; i < kSessions; ++i) {
        const QDateTime from = start.addSecs(qint64(i) * 150);
        ActivitySession session =
            ActivitySession::make(u"Google Chrome"_s, u"https://example.com/page/%1"_s.arg(i % 500), u"example.com"_s,
                                  u"Page %1"_s.arg(i % 500), from, from.addSecs(120));
        session.taskId = tasks.at(i % kTasks);
        context.insert(ActivitySessionModel::make(session));
    }
    QString error;
    if (!context.save(&error))
        std::fprintf(stderr, "store: %s\n", qPrintable(error));
}

} // namespace StartupStore
