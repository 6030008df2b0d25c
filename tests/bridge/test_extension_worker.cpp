// The extension's service worker run by Node on a stand-in of the browser's
// API (tests/fixtures/extension/worker-harness.js): the reports it posts to
// its host for the browser's events.
#include "TestConfig.h"
#include "TavikAppCore/Support/IsoDate.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The messages posted for `events` (each a JSON array: name, arguments).
QList<QJsonObject> posted(const QStringList& events, bool windowFocused = true)
{
    QProcess node;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HARNESS_UNFOCUSED"_s, windowFocused ? u"0"_s : u"1"_s);
    node.setProcessEnvironment(environment);
    node.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    node.start(u"/usr/bin/node"_s, QStringList{QStringLiteral(TAVIK_TEST_DATA_DIR "/extension/worker-harness.js"),
                                               QStringLiteral(TAVIK_CHECKOUT_DIR "/chrome_extension/background.js")}
                                       + events);
    QList<QJsonObject> out;
    if (!node.waitForFinished(TestWait::eventuallyMs) || node.exitCode() != 0)
        return out;
    for (const QByteArray& line : node.readAllStandardOutput().split('\n')) {
        if (!line.isEmpty())
            out.append(QJsonDocument::fromJson(line).object());
    }
    return out;
}

} // namespace

class TestExtensionWorker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void idleStates_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("types");
        QTest::newRow("idle") << u"idle"_s << QStringList{u"userIdle"_s};
        // The screen locked: the user is away as much as when idle.
        QTest::newRow("locked") << u"locked"_s << QStringList{u"userIdle"_s};
        // Back: the page in front opens again.
        QTest::newRow("active") << u"active"_s << QStringList{u"userActive"_s, u"heartbeat"_s};
    }
    void idleStates()
    {
        QFETCH(QString, state);
        QFETCH(QStringList, types);
        const QList<QJsonObject> messages = posted({u"[\"idle.onStateChanged\",\"%1\"]"_s.arg(state)});
        QStringList got;
        for (const QJsonObject& message : messages) {
            got.append(message.value("type"_L1).toString());
            QVERIFY(IsoDate::parse(message.value("timestamp"_L1).toString()).has_value());
        }
        QCOMPARE(got, types);
        QCOMPARE(messages.first().size(), 2); // no page with the idle report
    }

    void aNewHostIsToldTheFocusFirst_data()
    {
        QTest::addColumn<bool>("focused");
        QTest::addColumn<QStringList>("types");
        // The host before it ended the page and the focus: both come back.
        QTest::newRow("a window has the focus") << true << QStringList{u"windowFocusChanged"_s, u"heartbeat"_s};
        QTest::newRow("none has it") << false << QStringList{u"heartbeat"_s};
    }
    void aNewHostIsToldTheFocusFirst()
    {
        QFETCH(bool, focused);
        QFETCH(QStringList, types);
        const QList<QJsonObject> messages = posted({u"[\"port.onMessage\",{\"type\":\"hostReady\"}]"_s}, focused);
        QStringList got;
        for (const QJsonObject& message : messages) {
            got.append(message.value("type"_L1).toString());
            QCOMPARE(message.value("url"_L1).toString(), u"https://a.example/"_s);
        }
        QCOMPARE(got, types);
    }
};

QTEST_GUILESS_MAIN(TestExtensionWorker)
#include "test_extension_worker.moc"
