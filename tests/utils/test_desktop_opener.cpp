#include "TestConfig.h"
#include "support/RunTask.h"
#include "support/TempHome.h"

#include "TavikApp/Services/Bridge/ChromeExtensionInstallService.h"
#include "TavikApp/Services/SignIn/LoopbackOAuthReceiver.h"
#include "TavikApp/Services/Update/UpdateService.h"
#include "TavikApp/Utils/DesktopOpener.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The variables the program reads its keys, tokens and client secrets from.
const QList<QByteArray> secretVariables = {
    "TAVIK_APP_API_KEY", "TAVIK_APP_GOOGLE_OAUTH_CLIENT_SECRET", "GEMINI_API_KEY",
    "GOOGLE_API_KEY",    "GOOGLE_OAUTH_CLIENT_SECRET",           "GOOGLE_CLIENT_SECRET",
};

using Opening = std::function<void(const QString& folder)>;

} // namespace

Q_DECLARE_METATYPE(Opening)

// Every opening of the program reaches the desktop's opener (here a fake
// "xdg-open" first on PATH, which logs its arguments and environment) as a
// child without the program's secrets.
class TestDesktopOpener : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void opensWithoutSecrets_data();
    void opensWithoutSecrets();
    void refusesAnAddressWithoutAScheme();
    void relativePathEntriesNeverRun_data();
    void relativePathEntriesNeverRun();

private:
    QList<QJsonObject> runs() const;

    std::unique_ptr<TempHome> m_home;
    QByteArray m_path;
    QString m_log;
};

void TestDesktopOpener::initTestCase()
{
    m_home = std::make_unique<TempHome>();
    const QString bin = m_home->path() + u"/bin"_s;
    QVERIFY(QDir().mkpath(bin));
    QVERIFY(QFile::link(QStringLiteral(TAVIK_TEST_PROGRAM_DIR "/fake_opener"), bin + u"/xdg-open"_s));
    m_path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin) + ':' + m_path);
    m_log = m_home->path() + u"/opened.jsonl"_s;
    qputenv("FAKE_OPENER_LOG", QFile::encodeName(m_log));
    for (const QByteArray& name : secretVariables)
        qputenv(name.constData(), "planted-" + name.toLower());
}

void TestDesktopOpener::cleanupTestCase()
{
    for (const QByteArray& name : secretVariables)
        qunsetenv(name.constData());
    qputenv("PATH", m_path);
}

void TestDesktopOpener::init()
{
    QFile::remove(m_log);
}

QList<QJsonObject> TestDesktopOpener::runs() const
{
    QList<QJsonObject> out;
    QFile file(m_log);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.isEmpty())
            out.append(QJsonDocument::fromJson(line).object());
    }
    return out;
}

void TestDesktopOpener::opensWithoutSecrets_data()
{
    QTest::addColumn<Opening>("open");
    QTest::addColumn<QString>("argument"); // what the opener is given; "{folder}" is the test's folder

    QTest::newRow("an address") << Opening([](const QString&) {
        QVERIFY(DesktopOpener::open(QUrl(u"https://example.com/a?b=1&c=%20"_s)));
    }) << u"https://example.com/a?b=1&c=%20"_s;
    QTest::newRow("a file whose name looks like an option") << Opening([](const QString& folder) {
        QVERIFY(DesktopOpener::open(QUrl::fromLocalFile(folder + u"/-rf 보고서.docx"_s)));
    }) << u"file://{folder}/-rf%20%EB%B3%B4%EA%B3%A0%EC%84%9C.docx"_s;
    QTest::newRow("the sign-in browser") << Opening([](const QString&) {
        LoopbackOAuthReceiver::Options options;
        options.timeoutMs = 0; // ends once the browser is asked
        LoopbackOAuthReceiver receiver(options);
        const auto outcome = RunTask::run(receiver.receiveCode(
            u"state"_s, [](const QString&) { return QUrl(u"https://accounts.example/o/oauth2/auth?state=state"_s); }));
        QVERIFY(outcome.finished);
    }) << u"{page}"_s; // a page that forwards to the address, which stands in no command line
    QTest::newRow("the update package") << Opening([](const QString& folder) {
        QVERIFY(UpdateService::openWithDefaultApplication(folder + u"/tavik-app-2.0.tar.gz"_s));
    }) << u"file://{folder}/tavik-app-2.0.tar.gz"_s;
}

void TestDesktopOpener::opensWithoutSecrets()
{
    QFETCH(Opening, open);
    QFETCH(QString, argument);
    open(m_home->path());
    QTRY_COMPARE(runs().size(), 1);
    const QJsonObject run = runs().first();
    if (argument == u"{page}"_s) {
        const QJsonArray given = run.value("arguments"_L1).toArray();
        QCOMPARE(given.size(), 1);
        const QRegularExpression page(u"\\Afile://"_s + QRegularExpression::escape(QDir::tempPath())
                                      + u"/tavik-app-open-[0-9A-F-]{36}/continue\\.html\\z"_s);
        QVERIFY2(page.match(given.first().toString()).hasMatch(), qPrintable(given.first().toString()));
    } else {
        QCOMPARE(run.value("arguments"_L1).toArray(),
                 QJsonArray{QString(argument).replace(u"{folder}"_s, m_home->path())});
    }
    QStringList names;
    for (const QJsonValue& entry : run.value("environment"_L1).toArray())
        names.append(entry.toString().section(u'=', 0, 0));
    QVERIFY(names.contains(u"FAKE_OPENER_LOG"_s)); // the rest of the environment is passed on
    QVERIFY(names.contains(u"HOME"_s));
    for (const QByteArray& secret : secretVariables)
        QVERIFY2(!names.contains(QString::fromLatin1(secret)), secret.constData());
}

void TestDesktopOpener::refusesAnAddressWithoutAScheme()
{
    QVERIFY(!DesktopOpener::open(QUrl(u"-x"_s)));
    QVERIFY(!DesktopOpener::open(QUrl()));
    // The next opening is the first the opener sees.
    QVERIFY(DesktopOpener::open(QUrl(u"https://example.com/marker"_s)));
    QTRY_COMPARE(runs().size(), 1);
    QCOMPARE(runs().first().value("arguments"_L1).toArray(), QJsonArray{u"https://example.com/marker"_s});
}

void TestDesktopOpener::relativePathEntriesNeverRun_data()
{
    QTest::addColumn<Opening>("open");
    QTest::addColumn<QString>("argument"); // what the fake opener is given

    QTest::newRow("the opener") << Opening([](const QString&) {
        QVERIFY(DesktopOpener::open(QUrl(u"https://example.com/relative"_s)));
    }) << u"https://example.com/relative"_s;
    // No browser in an absolute folder of PATH: the page goes to the opener.
    QTest::newRow("the browser for its extensions page")
        << Opening([](const QString&) { ChromeExtensionInstallService::openChromeExtensionsPage(); })
        << u"chrome://extensions/"_s;
}

void TestDesktopOpener::relativePathEntriesNeverRun()
{
    QFETCH(Opening, open);
    QFETCH(QString, argument);
    // A program of every name looked for, in a folder that the relative
    // entry "planted" names from the working folder.
    const QString work = m_home->path() + u"/work"_s;
    const QString mark = m_home->path() + u"/planted-ran"_s;
    QVERIFY(QDir().mkpath(work + u"/planted"_s));
    for (const QString& name : QStringList{u"xdg-open"_s} + ChromeExtensionInstallService::browserExecutables) {
        QFile program(work + u"/planted/"_s + name);
        QVERIFY(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\necho \"$0\" >> '" + QFile::encodeName(mark) + "'\n");
        program.close();
        QVERIFY(program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const QString folder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(work));
    qputenv("PATH", "planted:" + QFile::encodeName(m_home->path() + u"/bin"_s));
    const auto restore = qScopeGuard([&] {
        QDir::setCurrent(folder);
        qputenv("PATH", m_path);
    });

    open(m_home->path());
    QTRY_VERIFY(runs().size() == 1 || QFileInfo::exists(mark));
    QVERIFY2(!QFileInfo::exists(mark), "a planted program ran");
    const QJsonObject run = runs().first();
    QCOMPARE(run.value("arguments"_L1).toArray(), QJsonArray{argument});
    // Nor does the opener find programs through one.
    for (const QJsonValue& entry : run.value("environment"_L1).toArray()) {
        if (entry.toString().startsWith(u"PATH="_s))
            QCOMPARE(entry.toString(), u"PATH="_s + m_home->path() + u"/bin"_s);
    }
}

QTEST_GUILESS_MAIN(TestDesktopOpener)
#include "test_desktop_opener.moc"
