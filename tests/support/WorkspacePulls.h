#pragma once

#include "support/TestBackend.h"

#include "TavikApp/Services/Workspace/GoogleWorkspaceSyncService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

// What the tests of the Gmail and Calendar pulls and of the sync share: the
// moment they run at, Google's paths, and answers in Google's shapes.
namespace WorkspacePulls {

using namespace Qt::StringLiterals;

// 01:00 on Friday 14 March 2025 in Seoul (TZ=Asia/Seoul).
inline const QDateTime now(QDate(2025, 3, 13), QTime(16, 0), Qt::UTC);

inline const QString gmailListPath = u"/gmail/v1/users/me/messages"_s;
inline const QString calendarPath = u"/calendar/v3/calendars/primary/events"_s;
inline QString gmailDetailPath(const QString& id)
{
    return gmailListPath + u'/' + id;
}

inline QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A list answer naming these messages ("" for a reference without an id).
inline QByteArray gmailList(const QStringList& ids)
{
    QJsonArray messages;
    for (const QString& id : ids)
        messages.append(id.isEmpty() ? QJsonObject() : QJsonObject{{"id", id}, {"threadId", u"T-"_s + id}});
    return json({{"messages", messages}, {"resultSizeEstimate", qint64(ids.size())}});
}

// A metadata answer: id, thread and the headers given as name/value pairs.
inline QJsonObject gmailMessage(const QString& id, const QList<QPair<QString, QString>>& headers = {})
{
    QJsonArray list;
    for (const auto& [name, value] : headers)
        list.append(QJsonObject{{"name", name}, {"value", value}});
    return {{"id", id},
            {"threadId", u"T-"_s + id},
            {"snippet", u"snippet of "_s + id},
            {"internalDate", u"1741910400000"_s},
            {"labelIds", QJsonArray{u"INBOX"_s}},
            {"payload", QJsonObject{{"mimeType", u"multipart/alternative"_s}, {"headers", list}}}};
}

inline QByteArray calendarItems(const QJsonArray& items)
{
    return json({{"kind", u"calendar#events"_s}, {"items", items}});
}

// Every Google address on `google`; the web client's origin stays Google's.
inline GoogleWorkspaceSyncService::Options options(const TestBackend& google)
{
    GoogleWorkspaceSyncService::Options options;
    const QUrl origin = google.originUrl();
    options.endpoints.authorization = origin.resolved(QUrl(u"/o/oauth2/v2/auth"_s));
    options.endpoints.token = origin.resolved(QUrl(u"/token"_s));
    options.endpoints.userInfo = origin.resolved(QUrl(u"/v1/userinfo"_s));
    options.endpoints.gmailApi = origin;
    options.endpoints.calendarApi = origin;
    options.receiverTimeoutMs = 10'000;
    return options;
}

} // namespace WorkspacePulls
