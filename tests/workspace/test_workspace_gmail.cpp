// The Gmail pull against a stand-in for Google, into a real store file, at
// 01:00 on 14 March 2025 in Seoul.
#include "support/FakeClock.h"
#include "support/RunTask.h"
#include "support/StoreFixtures.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"
#include "support/WorkspacePulls.h"

#include "TavikApp/Models/EmailMessageModel.h"
#include "TavikApp/Services/Workspace/GoogleWorkspaceSyncService.h"

#include <QNetworkAccessManager>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using namespace WorkspacePulls;

namespace {

using Service = GoogleWorkspaceSyncService;
using Headers = QList<QPair<QString, QString>>;

const QString account = u"me@example.com"_s;
const QString token = u"ya29.pull-token"_s;

// Clusters of several UTF-16 units: a count of units would be four times the count of characters.
const QString thumbs = u"👍🏽"_s;

} // namespace

class TestWorkspaceGmail : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void requestsCarryTheTokenAndTheQuery();
    void emptyListAsksNothingMore_data();
    void emptyListAsksNothingMore();
    void referencesWalked();
    void headersFillTheRow();
    void internalDates_data();
    void internalDates();
    void laterPullsRefreshTheRow();
    void snippets_data();
    void snippets();
    void legacyRowMoves();
    void headerWithoutValueFailsThePull();

private:
    // The list naming `messages`, each answered on its own path.
    void serve(const QList<QJsonObject>& messages);
    RunTask::Outcome<qint64> pull(const QString& email = account);
    QList<std::shared_ptr<EmailMessageModel>> rows();
    std::shared_ptr<EmailMessageModel> row(const QString& id);

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<TestBackend> m_google;
    QNetworkAccessManager m_network;
    std::unique_ptr<Service> m_service;
    QString m_storePath;
    std::unique_ptr<RecordStore> m_store;
    std::unique_ptr<RecordContext> m_context;
};

void TestWorkspaceGmail::initTestCase()
{
    m_home = std::make_unique<TempHome>("Asia/Seoul");
    m_clock = std::make_unique<FakeClock>(now);
    m_google = std::make_unique<TestBackend>();
    m_service = std::make_unique<Service>(&m_network, options(*m_google));
}

void TestWorkspaceGmail::init()
{
    m_clock->set(now);
    m_google->clearRequests();
    m_google->setDefaultAnswer({.status = 404, .body = R"({"error":{"message":"not scripted"}})"});
    m_storePath = m_home->path() + u"/gmail-"_s + QString::fromLatin1(QTest::currentTestFunction()) + u'-'
        + QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'_') + u".store"_s;
    m_store = openStore(m_storePath);
    QVERIFY(m_store);
    m_context = std::make_unique<RecordContext>(*m_store);
}

void TestWorkspaceGmail::cleanup()
{
    m_context.reset();
    m_store.reset();
}

void TestWorkspaceGmail::serve(const QList<QJsonObject>& messages)
{
    QStringList ids;
    for (const QJsonObject& message : messages) {
        const QString id = message.value("id"_L1).toString();
        ids.append(id);
        m_google->enqueue("GET", gmailDetailPath(id), {.body = json(message)});
    }
    m_google->enqueue("GET", gmailListPath, {.body = gmailList(ids)});
}

RunTask::Outcome<qint64> TestWorkspaceGmail::pull(const QString& email)
{
    return RunTask::run(m_service->syncGmail(m_context.get(), token, email));
}

QList<std::shared_ptr<EmailMessageModel>> TestWorkspaceGmail::rows()
{
    return m_context->fetch<EmailMessageModel>();
}

std::shared_ptr<EmailMessageModel> TestWorkspaceGmail::row(const QString& id)
{
    return m_context->fetchFirst<EmailMessageModel>(Where::eq(u"messageId"_s, u"gmail:"_s + account + u':' + id));
}

void TestWorkspaceGmail::requestsCarryTheTokenAndTheQuery()
{
    // Three calendar days before 01:00 on the 14th in Seoul is 16:00 UTC on the 10th.
    QCOMPARE(m_service->buildGmailListURL().toString(QUrl::FullyEncoded),
             m_google->originUrl().toString() + u"/gmail/v1/users/me/messages?maxResults=25&q=after:2025/03/10"_s);
    serve({gmailMessage(u"M1"_s)});
    const auto outcome = pull();
    QVERIFY2(outcome.value, outcome.what().constData());
    QCOMPARE(*outcome.value, 1);

    const QList<TestBackend::Request> requests = m_google->requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).path, gmailListPath);
    QCOMPARE(requests.at(0).query.toString(QUrl::FullyEncoded), u"maxResults=25&q=after:2025/03/10"_s);
    QCOMPARE(requests.at(1).path, gmailDetailPath(u"M1"_s));
    QCOMPARE(requests.at(1).query.toString(QUrl::FullyEncoded),
             u"format=metadata&metadataHeaders=Subject&metadataHeaders=From&metadataHeaders=To"
             u"&metadataHeaders=Cc&metadataHeaders=Date"_s);
    for (const TestBackend::Request& request : requests) {
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.header("Authorization"), "Bearer " + token.toUtf8());
    }
}

void TestWorkspaceGmail::emptyListAsksNothingMore_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("no messages key") << QByteArray(R"({"resultSizeEstimate":0})");
    QTest::newRow("null") << QByteArray(R"({"messages":null})");
    QTest::newRow("empty list") << QByteArray(R"({"messages":[]})");
}

void TestWorkspaceGmail::emptyListAsksNothingMore()
{
    QFETCH(QByteArray, answer);
    m_google->enqueue("GET", gmailListPath, {.body = answer});
    const auto outcome = pull();
    QVERIFY2(outcome.value, outcome.what().constData());
    QCOMPARE(*outcome.value, 0);
    QCOMPARE(m_google->requestCount(), 1);
    QVERIFY(rows().isEmpty());
}

void TestWorkspaceGmail::referencesWalked()
{
    // An API that ignores maxResults sends 60; only the first 50 are walked,
    // and ids outside Gmail's alphabet never reach a path.
    QStringList ids;
    for (int i = 0; i < 60; ++i)
        ids.append(u"M"_s + QString::number(i));
    ids[3] = QString();
    ids[5] = u"../drafts"_s;
    ids[7] = u"M7?format=full"_s;
    ids[9] = u"M 9"_s;
    m_google->enqueue("GET", gmailListPath, {.body = gmailList(ids)});
    // Every detail answers without its own id: the reference's stands in.
    QJsonObject anonymous = gmailMessage(u"unused"_s);
    anonymous.remove("id"_L1);
    m_google->setDefaultAnswer({.body = json(anonymous)});

    const auto outcome = pull();
    QVERIFY2(outcome.value, outcome.what().constData());
    QStringList expected;
    QStringList keys;
    for (int i = 0; i < 50; ++i) {
        if (i == 3 || i == 5 || i == 7 || i == 9)
            continue;
        expected.append(gmailDetailPath(ids.at(i)));
        keys.append(u"gmail:me@example.com:"_s + ids.at(i));
    }
    QStringList asked;
    for (const TestBackend::Request& request : m_google->requests().mid(1))
        asked.append(request.path);
    QCOMPARE(asked, expected);
    QCOMPARE(*outcome.value, 46);
    QStringList stored;
    for (const auto& email : rows())
        stored.append(email->messageId().value_or(QString()));
    QCOMPARE(stored, keys);
}

void TestWorkspaceGmail::headersFillTheRow()
{
    serve({gmailMessage(u"M1"_s,
                        {{u"subject"_s, u"주간 회의 &amp; 안건"_s},
                         {u"Subject"_s, u"second subject"_s},
                         {u"FROM"_s, u"Kim <kim@example.com>"_s},
                         {u"to"_s, u"\"Lee, J\" <lee@example.com>, B"_s},
                         {u"Cc"_s, u" C ,,"_s},
                         {u"Date"_s, u"Fri, 14 Mar 2025 09:00:00 +0900"_s}}),
           gmailMessage(u"M2"_s, {{u"Subject"_s, QString()}})});
    const auto outcome = pull();
    QVERIFY2(outcome.value, outcome.what().constData());
    QCOMPARE(*outcome.value, 2);

    const auto first = row(u"M1"_s);
    QVERIFY(first);
    QCOMPARE(first->subject(), u"주간 회의 &amp; 안건"_s); // as Gmail sent it
    QCOMPARE(first->from(), u"Kim <kim@example.com>"_s);
    // A quoted name holding a comma is cut there too.
    QCOMPARE(first->participants(), QStringList({u"\"Lee"_s, u"J\" <lee@example.com>"_s, u"B"_s, u"cc:C"_s}));
    QCOMPARE(first->threadId().value_or(QString()), u"T-M1"_s);
    QCOMPARE(first->snippet(), u"snippet of M1"_s);
    QCOMPARE(first->direction(), EmailDirection::inbound);
    QCOMPARE(first->directionRaw(), u"inbound"_s);
    // The conversation in this account's own mailbox, not the browser's first one.
    QCOMPARE(first->url().value_or(QString()), u"https://mail.google.com/mail/u/me%40example.com/#inbox/T-M1"_s);
    QVERIFY(!first->taskId());
    QVERIFY(!first->taskAutoGenerated());

    const auto second = row(u"M2"_s);
    QVERIFY(second);
    QCOMPARE(second->subject(), u"(제목 없음)"_s);
    QCOMPARE(second->from(), QString());
    QVERIFY(second->participants().isEmpty());
}

void TestWorkspaceGmail::internalDates_data()
{
    QTest::addColumn<QJsonValue>("internalDate");
    QTest::addColumn<QDateTime>("expected");
    const QDateTime midnightUtc(QDate(2025, 3, 14), QTime(0, 0), Qt::UTC);
    QTest::newRow("milliseconds") << QJsonValue(u"1741910400000"_s) << midnightUtc;
    QTest::newRow("exponent") << QJsonValue(u"1.7419104e12"_s) << midnightUtc;
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << now;
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << now;
    QTest::newRow("not a number") << QJsonValue(u"yesterday"_s) << now;
    QTest::newRow("blank around") << QJsonValue(u" 1741910400000"_s) << now;
    QTest::newRow("infinite") << QJsonValue(u"1e999"_s) << now;
}

void TestWorkspaceGmail::internalDates()
{
    QFETCH(QJsonValue, internalDate);
    QFETCH(QDateTime, expected);
    QJsonObject message = gmailMessage(u"M1"_s);
    if (internalDate.isUndefined())
        message.remove("internalDate"_L1);
    else
        message.insert("internalDate"_L1, internalDate);
    serve({message});
    const auto outcome = pull();
    QVERIFY2(outcome.value, outcome.what().constData());
    QCOMPARE(row(u"M1"_s)->receivedAt(), expected);
}

void TestWorkspaceGmail::laterPullsRefreshTheRow()
{
    QJsonObject first = gmailMessage(u"M1"_s, {{u"From"_s, u"X <x@example.com>"_s}, {u"To"_s, u"A"_s}});
    QJsonObject noThread = gmailMessage(u"M2"_s);
    noThread.remove("threadId"_L1);
    serve({first, noThread});
    auto outcome = pull();
    QVERIFY2(outcome.value, outcome.what().constData());
    QCOMPARE(*outcome.value, 2);
    QCOMPARE(row(u"M1"_s)->subject(), u"(제목 없음)"_s);
    QVERIFY(!row(u"M2"_s)->url());
    QVERIFY(m_context->save());

    // Subject, sender and thread gone; the date missing; other recipients.
    m_clock->advance(3600'000);
    QJsonObject second = gmailMessage(u"M1"_s, {{u"Subject"_s, u"Real subject"_s}, {u"Cc"_s, u"D"_s}});
    second.remove("threadId"_L1);
    second.remove("internalDate"_L1);
    second.remove("snippet"_L1);
    serve({second});
    outcome = pull();
    QVERIFY2(outcome.value, outcome.what().constData());
    QCOMPARE(*outcome.value, 0);
    auto stored = row(u"M1"_s);
    QCOMPARE(stored->subject(), u"Real subject"_s);
    QCOMPARE(stored->from(), u"X <x@example.com>"_s);
    QCOMPARE(stored->threadId().value_or(QString()), u"T-M1"_s);
    QCOMPARE(stored->url().value_or(QString()), u"https://mail.google.com/mail/u/me%40example.com/#inbox/T-M1"_s);
    QCOMPARE(stored->participants(), QStringList({u"cc:D"_s}));
    QCOMPARE(stored->receivedAt(), now.addSecs(3600));
    QCOMPARE(stored->snippet(), u"snippet of M1"_s);
    QVERIFY(m_context->save());

    // Nothing but the id: the stored subject and recipients stay.
    serve({QJsonObject{{"id", u"M1"_s}}});
    outcome = pull();
    QVERIFY2(outcome.value, outcome.what().constData());
    stored = row(u"M1"_s);
    QCOMPARE(stored->subject(), u"Real subject"_s);
    QCOMPARE(stored->participants(), QStringList({u"cc:D"_s}));
    QCOMPARE(rows().size(), 2);
}

void TestWorkspaceGmail::snippets_data()
{
    QTest::addColumn<QString>("stored"); // null: no row yet
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("expected");
    const QString korean120 = u"한"_s.repeated(120);
    const QString thumbs80 = thumbs.repeated(80); // 320 UTF-16 units
    const QString mixed700 = (u"가"_s + thumbs).repeated(350);
    const QString mixed600 = (u"가"_s + thumbs).repeated(300);
    QTest::newRow("80 then 120: replaced") << thumbs80 << korean120 << korean120;
    QTest::newRow("120 then 80: kept") << korean120 << thumbs80 << korean120;
    QTest::newRow("equal: kept") << u"두"_s.repeated(80) << thumbs80 << u"두"_s.repeated(80);
    QTest::newRow("700 on create") << QString() << mixed700 << mixed600 + u"…"_s;
    QTest::newRow("700 on update") << u"short"_s << mixed700 << mixed600;
}

void TestWorkspaceGmail::snippets()
{
    QFETCH(QString, stored);
    QFETCH(QString, answer);
    QFETCH(QString, expected);
    if (!stored.isNull()) {
        m_context->insert(EmailMessageModel::make(u"gmail:me@example.com:M1"_s, std::nullopt, u"s"_s, stored, QString(),
                                                  {}, now, EmailDirection::inbound, std::nullopt));
        QVERIFY(m_context->save());
    }
    QJsonObject message = gmailMessage(u"M1"_s);
    message.insert("snippet"_L1, answer);
    serve({message});
    const auto outcome = pull();
    QVERIFY2(outcome.value, outcome.what().constData());
    QCOMPARE(row(u"M1"_s)->snippet(), expected);
}

void TestWorkspaceGmail::legacyRowMoves()
{
    const QUuid task = QUuid::createUuid();
    auto legacy = EmailMessageModel::make(u"gmail:M1"_s, u"T-M1"_s, u"old"_s, u"old"_s, u"old"_s, {}, now.addDays(-1),
                                          EmailDirection::outbound, std::nullopt);
    legacy->setTaskId(task);
    legacy->setTaskAutoGenerated(true);
    m_context->insert(legacy);
    QVERIFY(m_context->save());

    serve({gmailMessage(u"M1"_s, {{u"Subject"_s, u"new"_s}})});
    const auto outcome = pull();
    QVERIFY2(outcome.value, outcome.what().constData());
    QCOMPARE(*outcome.value, 0);
    QVERIFY(m_context->save());
    QCOMPARE(count(m_storePath, u"EmailMessageModel"_s), u"1"_s);
    const auto moved = row(u"M1"_s);
    QVERIFY(moved);
    QCOMPARE(moved->id(), legacy->id());
    QCOMPARE(moved->subject(), u"new"_s);
    QCOMPARE(moved->taskId().value_or(QUuid()), task);
    QVERIFY(moved->taskAutoGenerated());
    QCOMPARE(moved->direction(), EmailDirection::outbound); // never touched on update
}

void TestWorkspaceGmail::headerWithoutValueFailsThePull()
{
    QJsonObject broken = gmailMessage(u"M2"_s);
    broken.insert("payload"_L1, QJsonObject{{"headers", QJsonArray{QJsonObject{{"name", u"Subject"_s}}}}});
    serve({gmailMessage(u"M1"_s), broken, gmailMessage(u"M3"_s)});
    const auto outcome = pull();
    QVERIFY(outcome.finished);
    QVERIFY(outcome.failure<GoogleWorkspaceDecodingError>());
    QVERIFY2(outcome.what().contains("value"), outcome.what().constData());
    // M3 is never asked for; M1 waits unsaved in the context, and the file has nothing.
    QCOMPARE(m_google->requestCount(), 3);
    QCOMPARE(rows().size(), 1);
    QCOMPARE(count(m_storePath, u"EmailMessageModel"_s), u"0"_s);
}

QTEST_GUILESS_MAIN(TestWorkspaceGmail)
#include "test_workspace_gmail.moc"
