#pragma once

// Records of the main window's tests, written to a real store file.
#include "ReviewSeeds.h"
#include "TavikApp/Models/AppNotificationModel.h"
#include "TavikApp/Models/MeetingRecordingModel.h"
#include "TavikApp/Models/MemoModel.h"
#include "TavikApp/Models/TaskModel.h"

namespace seeds {

// Each record is `minutesAgo` older than the store's clock.
inline QDateTime ago(int minutesAgo)
{
    return Clock::now().addSecs(-60 * minutesAgo);
}

inline std::shared_ptr<TaskModel> task(Store& s, const QString& title, std::optional<QString> notes = {},
                                       bool completed = false, int minutesAgo = 0)
{
    auto t = TaskModel::make(title, std::move(notes), completed);
    t->setCreatedAt(ago(minutesAgo));
    s.context.insert(t);
    return t;
}

inline std::shared_ptr<MemoModel> memo(Store& s, const QString& title, const QString& body, int minutesAgo = 0)
{
    auto m = MemoModel::make(title, body, std::nullopt, std::nullopt);
    m->setUpdatedAt(ago(minutesAgo));
    s.context.insert(m);
    return m;
}

inline std::shared_ptr<MeetingRecordingModel> meeting(Store& s, std::optional<QString> title,
                                                      std::optional<QString> minutes,
                                                      std::optional<QString> transcript = {}, int minutesAgo = 0)
{
    const QDateTime start = ago(minutesAgo + 30);
    auto m =
        MeetingRecordingModel::make(QStringLiteral("/tmp/none.m4a"), 60, start, start.addSecs(60), std::move(title));
    m->setMinutes(std::move(minutes));
    m->setTranscript(std::move(transcript));
    s.context.insert(m);
    return m;
}

inline std::shared_ptr<AppNotificationModel> notification(Store& s, const QString& title,
                                                          std::optional<QString> body = {}, int minutesAgo = 0)
{
    auto n = AppNotificationModel::make(QStringLiteral("memo"), title, std::move(body), std::nullopt);
    n->setCreatedAt(ago(minutesAgo));
    s.context.insert(n);
    return n;
}

} // namespace seeds
