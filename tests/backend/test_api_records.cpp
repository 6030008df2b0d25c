#include "support/BackendFixtures.h"

#include "TavikApp/Services/Api/ApiJson.h"
#include "TavikApp/Services/Api/ApiService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Reads a record the way an answer is read (the strict tree) and writes it
// back; the written form of the read-only uploaded-file record is built here.
using Codec = std::function<std::optional<QJsonObject>(const QByteArray&, QString*)>;

template <typename T>
std::optional<QJsonObject> reencode(const QByteArray& bytes, QString* error)
{
    const auto value = Api::decodeObject<T>(bytes, error);
    if (!value)
        return std::nullopt;
    if constexpr (requires { value->toJson(); }) {
        return value->toJson();
    } else {
        QJsonObject o;
        Json::put(o, "id"_L1, value->id);
        Json::put(o, "fileName"_L1, value->fileName);
        Json::put(o, "filePath"_L1, value->filePath);
        Json::put(o, "contentType"_L1, value->contentType);
        Json::put(o, "fileSize"_L1, value->fileSize);
        Json::put(o, "uploadedAt"_L1, value->uploadedAt);
        Json::put(o, "taskId"_L1, value->taskId);
        return o;
    }
}

const QHash<QString, Codec>& codecs()
{
    static const QHash<QString, Codec> table = {
        {u"GoogleLoginRequest"_s, reencode<Api::GoogleLoginRequest>},
        {u"UserResponse"_s, reencode<Api::UserResponse>},
        {u"MessageResponse"_s, reencode<Api::MessageResponse>},
        {u"VersionResponse"_s, reencode<Api::VersionResponse>},
        {u"TaskPayload"_s, reencode<Api::TaskPayload>},
        {u"MemoPayload"_s, reencode<Api::MemoPayload>},
        {u"ActivitySessionPayload"_s, reencode<Api::ActivitySessionPayload>},
        {u"WorkPunchPayload"_s, reencode<Api::WorkPunchPayload>},
        {u"SettingsPayload"_s, reencode<Api::SettingsPayload>},
        {u"ProfileResponse"_s, reencode<Api::ProfileResponse>},
        {u"UpdateProfileRequest"_s, reencode<Api::UpdateProfileRequest>},
        {u"BoardPostRequest"_s, reencode<Api::BoardPostRequest>},
        {u"BoardCommentRequest"_s, reencode<Api::BoardCommentRequest>},
        {u"ChatSendRequest"_s, reencode<Api::ChatSendRequest>},
        {u"BoardPostSummary"_s, reencode<Api::BoardPostSummary>},
        {u"BoardPostDetail"_s, reencode<Api::BoardPostDetail>},
        {u"BoardComment"_s, reencode<Api::BoardComment>},
        {u"CommunityChatMessage"_s, reencode<Api::CommunityChatMessage>},
        {u"UploadedFileDTO"_s, reencode<Api::UploadedFileDTO>},
    };
    return table;
}

QJsonObject fixture(const QString& record)
{
    return BackendFixtures::record(record);
}

// An edit that removes its member (an undefined value cannot be kept in a
// QJsonObject), and the written value of a member that is left out.
const QJsonValue removal(u"\u0000remove"_s);
const QJsonValue removed(QJsonValue::Undefined);

// Sets (or, for `removal`, removes) a member at a dotted path:
// "project.sortOrder", "timeEntries.0.duration".
void edit(QJsonValueRef slot, QStringView path, const QJsonValue& value)
{
    const qsizetype dot = path.indexOf(u'.');
    const QStringView head = dot < 0 ? path : path.left(dot);
    if (slot.isArray()) {
        QJsonArray array = slot.toArray();
        edit(array[head.toInt()], path.mid(dot + 1), value);
        slot = array;
        return;
    }
    QJsonObject object = slot.toObject();
    if (dot >= 0)
        edit(object[head], path.mid(dot + 1), value);
    else if (value == removal)
        object.remove(head);
    else
        object.insert(head, value);
    slot = object;
}

QJsonObject edited(QJsonObject object, const QJsonObject& edits)
{
    QJsonValue root = object;
    QJsonArray holder{root};
    for (auto it = edits.begin(); it != edits.end(); ++it)
        edit(holder[0], it.key(), it.value());
    return holder.at(0).toObject();
}

} // namespace

class TestApiRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void decode_data();
    void decode();
    void minimalRecords_data();
    void minimalRecords();
};

void TestApiRecords::roundTrip_data()
{
    QTest::addColumn<QString>("record");
    for (auto it = codecs().begin(); it != codecs().end(); ++it)
        QTest::newRow(qPrintable(it.key())) << it.key();
}

// Every field present, read and written back: the same object, dates to the millisecond.
void TestApiRecords::roundTrip()
{
    QFETCH(QString, record);
    const QJsonObject object = fixture(record);
    QVERIFY(!object.isEmpty());
    QString error;
    const auto written = codecs().value(record)(QJsonDocument(object).toJson(), &error);
    QVERIFY2(written, qPrintable(error));
    QCOMPARE(*written, object);
}

void TestApiRecords::decode_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QJsonObject>("edits"); // dotted path -> value, or `removal`
    QTest::addColumn<QString>("error");     // part of the reader's error; empty: it reads
    QTest::addColumn<QString>("key");       // then the written value of this member...
    QTest::addColumn<QJsonValue>("written"); // ...is this (undefined: left out)

    const auto fails = [](const char* name, const QString& record, const QJsonObject& edits, const QString& error) {
        QTest::newRow(name) << record << edits << error << QString() << QJsonValue();
    };
    const auto reads = [](const char* name, const QString& record, const QJsonObject& edits, const QString& key,
                          const QJsonValue& written) {
        QTest::newRow(name) << record << edits << QString() << key << written;
    };
    const QString task = u"TaskPayload"_s;
    const QString settings = u"SettingsPayload"_s;

    // A missing required field fails, nested ones included; the first in table order is named.
    fails("task without manualUngrouped", task, {{u"manualUngrouped"_s, removal}}, u"\"manualUngrouped\": missing"_s);
    fails("first failing key named", task, {{u"title"_s, removal}, {u"isCompleted"_s, removal}}, u"\"title\": missing"_s);
    fails("capitalised key fills nothing", task, {{u"isCompleted"_s, removal}, {u"IsCompleted"_s, true}},
          u"\"isCompleted\": missing"_s);
    fails("project without sortOrder", task, {{u"project.sortOrder"_s, removal}}, u"sortOrder"_s);
    fails("time entry without duration", task, {{u"timeEntries.0.duration"_s, removal}}, u"duration"_s);
    fails("comment without content", task, {{u"comments.0.content"_s, removal}}, u"content"_s);
    fails("user without tier", u"UserResponse"_s, {{u"tier"_s, removal}}, u"\"tier\": missing"_s);
    fails("version without releaseNotes", u"VersionResponse"_s, {{u"releaseNotes"_s, removal}}, u"releaseNotes"_s);
    fails("memo without targetNotified", u"MemoPayload"_s, {{u"targetNotified"_s, removal}}, u"targetNotified"_s);
    fails("punch without direction", u"WorkPunchPayload"_s, {{u"direction"_s, removal}}, u"direction"_s);
    fails("settings without appVersion", settings, {{u"appVersion"_s, removal}}, u"appVersion"_s);
    fails("chat message without authorId", u"CommunityChatMessage"_s, {{u"authorId"_s, removal}}, u"authorId"_s);
    fails("post without comments", u"BoardPostDetail"_s, {{u"comments"_s, removal}}, u"comments"_s);
    fails("post whose comment lacks createdAt", u"BoardPostDetail"_s, {{u"comments.0.createdAt"_s, removal}},
          u"createdAt"_s);

    // Null: absent where the field may be absent, a failure where it is required.
    reads("null notes read as absent", task, {{u"notes"_s, QJsonValue::Null}}, u"notes"_s, removed);
    reads("null project read as absent", task, {{u"project"_s, QJsonValue::Null}}, u"project"_s, removed);
    reads("null target date", u"MemoPayload"_s, {{u"targetDate"_s, QJsonValue::Null}}, u"targetDate"_s, removed);
    reads("null theme", settings, {{u"theme"_s, QJsonValue::Null}}, u"theme"_s, removed);
    reads("null chat type", u"CommunityChatMessage"_s, {{u"type"_s, QJsonValue::Null}}, u"type"_s, removed);
    reads("null user optionals", u"UserResponse"_s,
          {{u"googleId"_s, QJsonValue::Null}, {u"avatarUrl"_s, QJsonValue::Null}, {u"driveFolderId"_s, removal},
           {u"lastLoginAt"_s, QJsonValue::Null}},
          u"lastLoginAt"_s, removed);
    fails("null keywordsBlob", task, {{u"keywordsBlob"_s, QJsonValue::Null}}, u"\"keywordsBlob\": null"_s);
    fails("null isFiltered", u"ActivitySessionPayload"_s, {{u"isFiltered"_s, QJsonValue::Null}}, u"isFiltered"_s);
    fails("null reportTemplate", settings, {{u"reportTemplate"_s, QJsonValue::Null}}, u"reportTemplate"_s);
    fails("null nickname", u"ProfileResponse"_s, {{u"nickname"_s, QJsonValue::Null}}, u"nickname"_s);
    fails("null comments", u"BoardPostDetail"_s, {{u"comments"_s, QJsonValue::Null}}, u"comments"_s);

    // Kinds are strict: 1 is no boolean, 2.5 and "2" are no integers.
    fails("1 as isCompleted", task, {{u"isCompleted"_s, 1}}, u"isCompleted"_s);
    fails("1 as trackingEnabled", settings, {{u"trackingEnabled"_s, 1}}, u"trackingEnabled"_s);
    fails("0 as isMine", u"BoardPostSummary"_s, {{u"isMine"_s, 0}}, u"isMine"_s);
    fails("2.5 as priority", task, {{u"priority"_s, 2.5}}, u"priority"_s);
    fails("2.5 as retentionDays", settings, {{u"retentionDays"_s, 2.5}}, u"retentionDays"_s);
    fails("2.5 as commentCount", u"BoardPostSummary"_s, {{u"commentCount"_s, 2.5}}, u"commentCount"_s);
    fails("string as priority", task, {{u"priority"_s, u"2"_s}}, u"priority"_s);
    fails("string as minSessionSeconds", settings, {{u"minSessionSeconds"_s, u"5"_s}}, u"minSessionSeconds"_s);
    fails("string as duration", u"ActivitySessionPayload"_s, {{u"duration"_s, u"60"_s}}, u"duration"_s);
    fails("string under an optional boolean", settings, {{u"autoInstallUpdates"_s, u"yes"_s}}, u"autoInstallUpdates"_s);
    fails("number as chat type", u"CommunityChatMessage"_s, {{u"type"_s, 3}}, u"type"_s);
    fails("id that is no UUID", u"UserResponse"_s, {{u"id"_s, u"not-a-uuid"_s}}, u"\"id\""_s);
    reads("whole number as duration", u"ActivitySessionPayload"_s, {{u"duration"_s, 60}}, u"duration"_s, 60);
    reads("file size above 32 bits", u"UploadedFileDTO"_s, {{u"fileSize"_s, 5'000'000'000.0}}, u"fileSize"_s,
          5'000'000'000.0);

    // Identifiers read in either case and are written upper-case.
    reads("lower-case task id", task, {{u"id"_s, u"0f8fad5b-d9cb-469f-a165-70867728950e"_s}}, u"id"_s,
          u"0F8FAD5B-D9CB-469F-A165-70867728950E"_s);
    reads("lower-case settings id", settings, {{u"id"_s, u"d9428888-122b-4e9a-b0e1-2a3b4c5d6e7f"_s}}, u"id"_s,
          u"D9428888-122B-4E9A-B0E1-2A3B4C5D6E7F"_s);
    reads("lower-case nested task id", task,
          {{u"timeEntries.0.taskId"_s, u"0f8fad5b-d9cb-469f-a165-70867728950e"_s}}, u"timeEntries"_s,
          fixture(task).value("timeEntries"_L1));

    // Dates read with and without milliseconds and zone, and are written with milliseconds and Z.
    reads("date without fraction", task, {{u"createdAt"_s, u"2024-05-01T03:04:05Z"_s}}, u"createdAt"_s,
          u"2024-05-01T03:04:05.000Z"_s);
    reads("date with an offset", task, {{u"createdAt"_s, u"2024-05-01T12:04:05+09:00"_s}}, u"createdAt"_s,
          u"2024-05-01T03:04:05.000Z"_s);
    reads("seven digits, no zone", task, {{u"createdAt"_s, u"2024-05-01T03:04:05.1234567"_s}}, u"createdAt"_s,
          u"2024-05-01T03:04:05.123Z"_s);
    reads("no zone, no fraction", u"BoardComment"_s, {{u"createdAt"_s, u"2024-05-01T03:04:05"_s}}, u"createdAt"_s,
          u"2024-05-01T03:04:05.000Z"_s);
    fails("blank instead of T", task, {{u"createdAt"_s, u"2024-05-01 03:04:05"_s}},
          u"\"createdAt\": Invalid ISO-8601 date: 2024-05-01 03:04:05"_s);
    fails("bad optional date", u"MemoPayload"_s, {{u"targetDate"_s, u"tomorrow"_s}},
          u"Invalid ISO-8601 date: tomorrow"_s);

    // What is carried unchanged, and what is ignored.
    reads("priority 7 carried", task, {{u"priority"_s, 7}}, u"priority"_s, 7);
    reads("unknown planning bucket carried", task, {{u"planningBucket"_s, u"later"_s}}, u"planningBucket"_s,
          u"later"_s);
    reads("unknown direction carried", u"WorkPunchPayload"_s, {{u"direction"_s, u"break"_s}}, u"direction"_s,
          u"break"_s);
    reads("empty notes stay", task, {{u"notes"_s, u""_s}}, u"notes"_s, u""_s);
    reads("empty time entries stay a list", task, {{u"timeEntries"_s, QJsonArray()}}, u"timeEntries"_s, QJsonArray());
    reads("missing time entries stay absent", task, {{u"timeEntries"_s, removal}}, u"timeEntries"_s, removed);
    reads("post without comments", u"BoardPostDetail"_s, {{u"comments"_s, QJsonArray()}}, u"comments"_s, QJsonArray());
    reads("empty nickname", u"ProfileResponse"_s, {{u"nickname"_s, u""_s}}, u"nickname"_s, u""_s);
    reads("empty withdrawal message", u"MessageResponse"_s, {{u"message"_s, u""_s}}, u"message"_s, u""_s);
    reads("extra keys ignored", task, {{u"userId"_s, u"x"_s}, {u"project.userId"_s, 1}}, u"userId"_s, removed);
    reads("chat nickname key ignored", u"CommunityChatMessage"_s, {{u"nickname"_s, u"other"_s}}, u"nickname"_s,
          removed);
}

void TestApiRecords::decode()
{
    QFETCH(QString, record);
    QFETCH(QJsonObject, edits);
    QFETCH(QString, error);
    QFETCH(QString, key);
    QFETCH(QJsonValue, written);
    const QJsonObject object = edited(fixture(record), edits);
    QString readError;
    const auto result = codecs().value(record)(QJsonDocument(object).toJson(), &readError);
    if (!error.isEmpty()) {
        QVERIFY(!result);
        QVERIFY2(readError.contains(error), qPrintable(readError));
        return;
    }
    QVERIFY2(result, qPrintable(readError));
    QCOMPARE(result->value(key), written);
}

void TestApiRecords::minimalRecords_data()
{
    QTest::addColumn<QJsonObject>("written");
    QTest::addColumn<QStringList>("keys");

    const QUuid id = QUuid::createUuid();
    const QDateTime at(QDate(2024, 5, 1), QTime(3, 4, 5), Qt::UTC);
    QTest::newRow("task") << Api::TaskPayload{.title = u"t"_s}.toJson()
                          << QStringList{u"createdAt"_s, u"id"_s, u"isCompleted"_s, u"keywordsBlob"_s,
                                         u"manualUngrouped"_s, u"priority"_s, u"relatedDomainsBlob"_s, u"title"_s};
    QTest::newRow("login without avatar")
        << Api::GoogleLoginRequest{.email = u"a@b.c"_s, .googleId = u"g"_s, .displayName = u"A"_s}.toJson()
        << QStringList{u"displayName"_s, u"email"_s, u"googleId"_s};
    QTest::newRow("memo") << Api::MemoPayload{.id = id, .content = u"c"_s, .createdAt = at}.toJson()
                          << QStringList{u"content"_s, u"createdAt"_s, u"id"_s, u"reminderEnabled"_s,
                                         u"targetNotified"_s};
    QTest::newRow("activity session")
        << Api::ActivitySessionPayload{.id = id, .appName = u"a"_s, .startTime = at, .endTime = at}.toJson()
        << QStringList{u"appName"_s, u"duration"_s, u"endTime"_s, u"id"_s, u"isFiltered"_s, u"startTime"_s};
    QTest::newRow("work punch") << Api::WorkPunchPayload{.id = id, .punchTime = at, .direction = u"in"_s}.toJson()
                                << QStringList{u"direction"_s, u"id"_s, u"punchTime"_s};
    QTest::newRow("board post request") << Api::BoardPostRequest{}.toJson() << QStringList{u"body"_s, u"title"_s};
    QTest::newRow("comment request") << Api::BoardCommentRequest{}.toJson() << QStringList{u"body"_s};
    QTest::newRow("chat request") << Api::ChatSendRequest{}.toJson() << QStringList{u"body"_s};
    QTest::newRow("profile request") << Api::UpdateProfileRequest{}.toJson() << QStringList{u"nickname"_s};
    QStringList settingsKeys = fixture(u"SettingsPayload"_s).keys();
    for (const char* optional : {"theme", "lastNotifiedUpdateVersion", "autoInstallUpdates", "usePreferredEngine",
                                 "fallbackToSystemSpeech", "sheetTaskSyncEnabled", "sheetTaskSpreadsheetId",
                                 "sheetTaskGid", "sheetTaskAssignee", "sheetTaskClaimStatus"})
        settingsKeys.removeOne(QString::fromLatin1(optional));
    QTest::newRow("settings") << Api::SettingsPayload{.id = id}.toJson() << settingsKeys;
}

// Absent optional fields write no key at all; required ones are always written.
void TestApiRecords::minimalRecords()
{
    QFETCH(QJsonObject, written);
    QFETCH(QStringList, keys);
    QCOMPARE(written.keys(), keys);
    for (const QJsonValue& value : written)
        QVERIFY(!value.isNull());
}

QTEST_GUILESS_MAIN(TestApiRecords)
#include "test_api_records.moc"
