#include "TavikAppCore/Models/ActiveTaskContext.h"
#include "TavikAppCore/Models/BrowserEvent.h"
#include "TavikAppCore/Models/ChatConversation.h"
#include "TavikAppCore/Models/DailyReport.h"
#include "TavikAppCore/Models/Task.h"
#include "TavikAppCore/Support/Graphemes.h"
#include "TavikAppCore/Support/IsoDate.h"
#include "TavikAppCore/Support/Json.h"
#include "TavikAppCore/Support/UuidText.h"
#include "support/FakeClock.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>
#include <atomic>
#include <functional>
#include <thread>

using Encoder = std::function<QJsonObject()>;
Q_DECLARE_METATYPE(Encoder)

using namespace Qt::StringLiterals;

class TestSupportHelpers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void isoDate_data();
    void isoDate();
    void isoDateFormat();
    void invalidDateFailsEncoding_data();
    void invalidDateFailsEncoding();
    void int64Field_data();
    void int64Field();
    void requiredAndOptional();
    void uuidText();
    void graphemes();
    void graphemeClusters_data();
    void graphemeClusters();
    void clockOutlivesItsHandle();
};

void TestSupportHelpers::isoDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("msecs"); // -1: refused

    const qint64 base = QDateTime(QDate(2026, 12, 15), QTime(3, 4, 5), Qt::UTC).toMSecsSinceEpoch();
    QTest::newRow("Z") << u"2026-12-15T03:04:05Z"_s << base;
    QTest::newRow("millis") << u"2026-12-15T03:04:05.123Z"_s << base + 123;
    QTest::newRow("one digit fraction") << u"2026-12-15T03:04:05.5Z"_s << base + 500;
    QTest::newRow("micros truncated") << u"2026-12-15T03:04:05.123999Z"_s << base + 123;
    QTest::newRow("offset") << u"2026-12-15T12:04:05+09:00"_s << base;
    QTest::newRow("negative offset") << u"2026-12-14T22:04:05-05:00"_s << base;
    QTest::newRow("no zone") << u"2026-12-15T03:04:05"_s << qint64(-1);
    QTest::newRow("no zone with fraction") << u"2026-12-15T03:04:05.123"_s << qint64(-1);
    QTest::newRow("space for T") << u"2026-12-15 03:04:05Z"_s << qint64(-1);
    QTest::newRow("date only") << u"2026-12-15"_s << qint64(-1);
    QTest::newRow("no seconds") << u"2026-12-15T03:04Z"_s << qint64(-1);
    QTest::newRow("comma fraction") << u"2026-12-15T03:04:05,123Z"_s << qint64(-1);
    QTest::newRow("empty fraction") << u"2026-12-15T03:04:05.Z"_s << qint64(-1);
    QTest::newRow("lower z") << u"2026-12-15T03:04:05z"_s << qint64(-1);
    QTest::newRow("offset without colon") << u"2026-12-15T03:04:05+0900"_s << qint64(-1);
    QTest::newRow("bad month") << u"2026-13-15T03:04:05Z"_s << qint64(-1);
    QTest::newRow("bad day") << u"2026-02-30T03:04:05Z"_s << qint64(-1);
    QTest::newRow("hour 24") << u"2026-12-15T24:00:00Z"_s << qint64(-1);
    QTest::newRow("trailing text") << u"2026-12-15T03:04:05Zx"_s << qint64(-1);
    QTest::newRow("leading blank") << u" 2026-12-15T03:04:05Z"_s << qint64(-1);
    QTest::newRow("empty") << QString() << qint64(-1);
    // The written form ("...SS.mmmZ") has a reader of its own: the same answers.
    const auto at = [](int y, int m, int d, int ms) {
        return QDateTime(QDate(y, m, d), QTime(23, 59, 58, ms), Qt::UTC).toMSecsSinceEpoch();
    };
    QTest::newRow("written, leap day") << u"2024-02-29T23:59:58.007Z"_s << at(2024, 2, 29, 7);
    QTest::newRow("written, leap day of 2000") << u"2000-02-29T23:59:58.999Z"_s << at(2000, 2, 29, 999);
    QTest::newRow("written, 1 March") << u"1900-03-01T23:59:58.000Z"_s << at(1900, 3, 1, 0);
    QTest::newRow("written, before 1970") << u"1969-12-31T23:59:58.500Z"_s << at(1969, 12, 31, 500);
    QTest::newRow("written, no leap day") << u"2023-02-29T00:00:00.000Z"_s << qint64(-1);
    QTest::newRow("written, no leap day in 1900") << u"1900-02-29T00:00:00.000Z"_s << qint64(-1);
    QTest::newRow("written, day 31 of April") << u"2026-04-31T00:00:00.000Z"_s << qint64(-1);
    QTest::newRow("written, year 0") << u"0000-06-01T00:00:00.000Z"_s << qint64(-1);
    QTest::newRow("written, month 0") << u"2026-00-01T00:00:00.000Z"_s << qint64(-1);
    QTest::newRow("written, day 0") << u"2026-01-00T00:00:00.000Z"_s << qint64(-1);
    QTest::newRow("written, minute 60") << u"2026-01-01T00:60:00.000Z"_s << qint64(-1);
    QTest::newRow("written, second 60") << u"2026-01-01T00:00:60.000Z"_s << qint64(-1);
    QTest::newRow("written, letter in fraction") << u"2026-01-01T00:00:00.0a0Z"_s << qint64(-1);
    QTest::newRow("written, sign in year") << u"+026-01-01T00:00:00.000Z"_s << qint64(-1);
    QTest::newRow("written, Arabic-Indic digit") << u"2026-01-01T0\u0663:00:00.000Z"_s << qint64(-1);
    // The UTC instant must stay within the years 1 to 9999, where the written form reads back.
    const qint64 year1 = QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    const qint64 year10000 = QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    QTest::newRow("first instant") << u"0001-01-01T00:00:00Z"_s << year1;
    QTest::newRow("offset into year 1") << u"0001-01-01T00:01:00+00:01"_s << year1;
    QTest::newRow("offset before year 1") << u"0001-01-01T00:00:00+00:01"_s << qint64(-1);
    QTest::newRow("last instant") << u"9999-12-31T23:59:59.999Z"_s << year10000 - 1;
    QTest::newRow("offset into year 9999") << u"9999-12-31T23:58:59.999-00:01"_s << year10000 - 1;
    QTest::newRow("offset past year 9999") << u"9999-12-31T23:59:59-00:01"_s << qint64(-1);
}

void TestSupportHelpers::isoDate()
{
    QFETCH(QString, text);
    QFETCH(qint64, msecs);
    const auto parsed = IsoDate::parse(text);
    if (msecs == -1) {
        QVERIFY2(!parsed, qPrintable(text));
    } else {
        QVERIFY2(parsed, qPrintable(text));
        QCOMPARE(parsed->toMSecsSinceEpoch(), msecs);
        QCOMPARE(parsed->timeSpec(), Qt::UTC);
    }
}

void TestSupportHelpers::isoDateFormat()
{
    const QDateTime t = QDateTime(QDate(2026, 1, 2), QTime(12, 4, 5, 7), Qt::OffsetFromUTC, 9 * 3600);
    QCOMPARE(IsoDate::format(t), u"2026-01-02T03:04:05.007Z"_s);
    QCOMPARE(IsoDate::formatWholeSeconds(t), u"2026-01-02T03:04:05Z"_s);
    QCOMPARE(IsoDate::parse(IsoDate::format(t)), t.toUTC());
    for (const QString& edge : {u"0001-01-01T00:00:00.000Z"_s, u"9999-12-31T23:59:59.999Z"_s})
        QCOMPARE(IsoDate::format(*IsoDate::parse(edge)), edge);

    // The writer computes the calendar itself: it must agree with Qt's
    // before 1970, across leap days and centuries, in years of fewer than
    // four digits, at the years' ends, and past year 1 and year 9999, where
    // Qt's writer takes over. Qt has no year 0: its year -1 is the proleptic
    // year before 1, a leap year.
    const QList<QDate> days = {QDate(1969, 12, 31), QDate(2000, 2, 29), QDate(1900, 3, 1), QDate(2100, 2, 28),
                               QDate(1600, 2, 29),  QDate(999, 12, 31), QDate(40, 2, 29),  QDate(1, 1, 1),
                               QDate(9999, 12, 31), QDate(-1, 12, 31),  QDate(-1, 2, 29),  QDate(10000, 1, 1)};
    QList<qint64> instants = {0, -1, 1};
    for (qsizetype i = 0; i < days.size(); ++i) {
        const QDate& day = days[i];
        QVERIFY2(day.isValid(), qPrintable(u"day %1"_s.arg(i)));
        const qint64 start = QDateTime(day, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
        instants << start << start + 86400000 - 1;
    }
    QRandomGenerator random(20261216);
    const qint64 first = QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    const qint64 last = QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC).toMSecsSinceEpoch();
    for (int i = 0; i < 2000; ++i)
        instants << first + qint64(random.bounded(double(last - first)));
    for (const qint64 msecs : std::as_const(instants)) {
        const QDateTime t = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
        QCOMPARE(IsoDate::format(t), t.toString(u"yyyy-MM-ddTHH:mm:ss.zzzZ"_s));
        QCOMPARE(IsoDate::formatWholeSeconds(t), t.toString(u"yyyy-MM-ddTHH:mm:ssZ"_s));
    }
    QVERIFY(IsoDate::format(QDateTime()).isNull());
}

void TestSupportHelpers::invalidDateFailsEncoding_data()
{
    QTest::addColumn<Encoder>("encode");
    QTest::addColumn<QString>("error");

    QTest::newRow("task, required date") << Encoder([] {
        VQTask t;
        t.title = u"t"_s;
        return t.toJson();
    }) << u"\"createdAt\": not a valid date"_s;
    QTest::newRow("task, optional date present") << Encoder([] {
        VQTask t = VQTask::make(u"t"_s);
        t.dueDate = QDateTime();
        return t.toJson();
    }) << u"\"dueDate\": not a valid date"_s;
    QTest::newRow("time entry") << Encoder([] {
        TimeEntry e;
        e.startTime = QDateTime::currentDateTimeUtc();
        return e.toJson();
    }) << u"\"endTime\": not a valid date"_s;
    QTest::newRow("snippet inside a conversation") << Encoder([] {
        ChatConversation c;
        c.firstMessageAt = c.lastMessageAt = QDateTime::currentDateTimeUtc();
        c.snippets.append(ChatSnippet::make(u"a"_s, QDateTime(), u"x"_s));
        return c.toJson();
    }) << u"\"timestamp\": not a valid date"_s;
    QTest::newRow("payload inside an event") << Encoder([] {
        BrowserEvent e = BrowserEvent::make(BrowserEventType::gwsDocActivity);
        e.gwsDoc = GWSDocPayload{};
        e.gwsDoc->openedAt = e.timestamp;
        return e.toJson();
    }) << u"\"lastActiveAt\": not a valid date"_s;
    QTest::newRow("active-task context") << Encoder([] {
        return ActiveTaskContext{QUuid::createUuid(), QDateTime(), std::nullopt}.toJson();
    }) << u"\"startedAt\": not a valid date"_s;
    QTest::newRow("daily report") << Encoder([] { return DailyReport{}.toJson(); }) << u"\"date\": not a valid date"_s;
}

// An invalid date would be written as an empty text, which no reader takes back.
void TestSupportHelpers::invalidDateFailsEncoding()
{
    QFETCH(Encoder, encode);
    QFETCH(QString, error);
    try {
        const QJsonObject json = encode();
        QFAIL(qPrintable(u"encoded: "_s + QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact))));
    } catch (const Json::EncodeError& e) {
        QCOMPARE(e.description(), error);
        QCOMPARE(QString::fromUtf8(e.what()), error);
    }
    QVERIFY(IsoDate::format(QDateTime()).isNull());
}

void TestSupportHelpers::int64Field_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("value");
    QTest::newRow("integer") << QByteArray(R"({"n":12})") << true << qint64(12);
    QTest::newRow("negative") << QByteArray(R"({"n":-7})") << true << qint64(-7);
    QTest::newRow("max") << QByteArray(R"({"n":9223372036854775807})") << true << std::numeric_limits<qint64>::max();
    QTest::newRow("beyond 64 bits") << QByteArray(R"({"n":9223372036854775808})") << false << qint64(0);
    QTest::newRow("fraction") << QByteArray(R"({"n":12.5})") << false << qint64(0);
    QTest::newRow("string of digits") << QByteArray(R"({"n":"12"})") << false << qint64(0);
    QTest::newRow("bool") << QByteArray(R"({"n":true})") << false << qint64(0);
    QTest::newRow("null") << QByteArray(R"({"n":null})") << false << qint64(0);
    QTest::newRow("missing") << QByteArray(R"({})") << false << qint64(0);
}

void TestSupportHelpers::int64Field()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, ok);
    QFETCH(qint64, value);
    QString error;
    Json::Reader r(QJsonDocument::fromJson(json).object(), &error);
    const qint64 n = r.int64("n"_L1);
    QCOMPARE(r.ok(), ok);
    if (ok)
        QCOMPARE(n, value);
    else
        QVERIFY(error.contains(u"\"n\""_s));
}

void TestSupportHelpers::requiredAndOptional()
{
    const auto obj = QJsonDocument::fromJson(R"({"a":"x","b":null,"c":[1],"extra":1})").object();
    Json::Reader r(obj);
    QCOMPARE(r.string("a"_L1), u"x"_s);
    QCOMPARE(r.optString("b"_L1), std::nullopt);
    QCOMPARE(r.optString("missing"_L1), std::nullopt);
    QVERIFY(r.ok());
    QCOMPARE(r.optStringList("c"_L1), std::nullopt); // array of numbers
    QVERIFY(!r.ok());

    QJsonObject out;
    Json::put(out, "absent"_L1, std::optional<QString>());
    Json::put(out, "present"_L1, std::optional<QString>(u"v"_s));
    Json::put(out, "list"_L1, QStringList());
    QCOMPARE(out.keys(), (QStringList{u"list"_s, u"present"_s}));
    QVERIFY(out.value("list"_L1).isArray());
}

void TestSupportHelpers::uuidText()
{
    const QUuid id = QUuid::createUuid();
    const QString text = UuidText::format(id);
    QCOMPARE(text, text.toUpper());
    QCOMPARE(text.size(), 36);
    QCOMPARE(UuidText::parse(text), id);
    QCOMPARE(UuidText::parse(text.toLower()), id);
    QCOMPARE(UuidText::parse(u'{' + text + u'}'), std::nullopt);
    QCOMPARE(UuidText::parse(u"not-a-uuid"_s), std::nullopt);
    // Letters and digits beyond ASCII in the place of a hexadecimal digit.
    for (const QChar c : {QChar(0x00AA), QChar(0x00E4), QChar(0x00FF), QChar(0x0660), QChar(0xFF10), QChar(0x0130)}) {
        QString bad = text;
        bad[1] = c;
        QCOMPARE(UuidText::parse(bad), std::nullopt);
    }
    // Every place refuses what does not belong there: a hyphen in the
    // place of a digit, a digit in the place of a hyphen, a unit whose low
    // byte is a digit ('0' + 0x100).
    for (qsizetype at = 0; at < text.size(); ++at) {
        const bool hyphen = at == 8 || at == 13 || at == 18 || at == 23;
        for (const QChar c : {QChar(hyphen ? u'0' : u'-'), QChar(u'g'), QChar(u'G'), QChar(0x0130)}) {
            QString bad = text;
            bad[at] = c;
            QVERIFY2(!UuidText::parse(bad), qPrintable(bad));
        }
    }
}

void TestSupportHelpers::graphemes()
{
    const QString family = u"\U0001F469\U0001F3FD\u200D\U0001F4BB"_s; // woman technologist, medium skin
    QCOMPARE(Graphemes::count(family.repeated(3)), 3);
    QCOMPARE(Graphemes::count(u"한국어"_s), 3);
    QCOMPARE(Graphemes::count(QString()), 0);
    QCOMPARE(Graphemes::cutWithEllipsis(family.repeated(4), 3), family.repeated(3) + QChar(0x2026));
    QCOMPARE(Graphemes::cutWithEllipsis(family.repeated(3), 3), family.repeated(3));
    QCOMPARE(Graphemes::prefix(u"e\u0301abc"_s, 2), u"e\u0301a"_s);
}

// Hex rows are inputs of the grapheme fuzz target: UTF-16 units, little-endian.
QString utf16le(const QByteArray& hex)
{
    const QByteArray bytes = QByteArray::fromHex(hex);
    QString text;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text += QChar(char16_t(quint8(bytes[i]) | quint8(bytes[i + 1]) << 8));
    return text;
}

// Qt 6.4's boundary finder breaks after every unit of a run holding some
// spacing marks, inside surrogate pairs too.
void TestSupportHelpers::graphemeClusters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("clusters");
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("cut");
    const QString grin = u"\U0001F600"_s;
    QTest::newRow("visarga, then emoji") << u"\u0915\u0903"_s + grin + grin << 3 << 2
                                         << u"\u0915\u0903"_s + grin + u"\u2026"_s;
    QTest::newRow("fuzz: mark after a symbol") << utf16le("02ff032403030b0b") << 3 << 2
                                               << u"\uFF02\u2403\u0303\u2026"_s;
    QTest::newRow("spacing marks after a symbol") << u"#\u19FF\u1A1A\u1A1Aab"_s << 4 << 2
                                                  << u"#\u19FF\u1A1A\u1A1A\u2026"_s;
    QTest::newRow("lone surrogates") << u"a"_s + QChar(0xDC00) + QChar(0xD800) + u"b"_s << 4 << 2
                                     << u"a"_s + QChar(0xDC00) + u"\u2026"_s;
    QTest::newRow("flags pair up") << u"\U0001F1F0\U0001F1F7\U0001F1FA"_s << 2 << 1
                                   << u"\U0001F1F0\U0001F1F7\u2026"_s;
}

void TestSupportHelpers::graphemeClusters()
{
    QFETCH(QString, text);
    QFETCH(int, clusters);
    QFETCH(int, max);
    QFETCH(QString, cut);
    QCOMPARE(Graphemes::count(text), clusters);
    QCOMPARE(Graphemes::cutWithEllipsis(text, max), cut);
    QCOMPARE(Graphemes::prefix(text, max), cut.chopped(1));
}

// Worker threads read the clock while tests come and go: a fake clock going
// away under a reader must not be called through after it is freed.
void TestSupportHelpers::clockOutlivesItsHandle()
{
    const QDateTime start(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC);
    std::atomic_bool done{false};
    std::atomic<int> invalid{0};
    std::thread reader([&] {
        while (!done.load())
            if (!Clock::now().isValid())
                ++invalid;
    });
    for (int i = 0; i < 100'000; ++i) {
        auto clock = std::make_unique<FakeClock>(start);
        clock->advance(i);
        QCOMPARE(Clock::now(), start.addMSecs(i));
    }
    done = true;
    reader.join();
    QCOMPARE(invalid.load(), 0);
    QVERIFY(!Clock::instance());
}

QTEST_GUILESS_MAIN(TestSupportHelpers)
#include "test_support_helpers.moc"

