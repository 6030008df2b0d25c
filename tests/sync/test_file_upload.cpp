#include "support/BackendFixtures.h"
#include "support/RunTask.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"
#include "TestConfig.h"

#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString fixturePath = QStringLiteral(TAVIK_TEST_DATA_DIR "/sync/upload/Report.PDF");
const QUuid taskId = *UuidText::parse(u"0f8fad5b-d9cb-469f-a165-70867728950e");

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

// The boundary named by a request's Content-Type; empty when it names none.
QByteArray boundaryOf(const TestBackend::Request& request)
{
    const QByteArray type = request.header("Content-Type");
    const QByteArray prefix = "multipart/form-data; boundary=";
    return type.startsWith(prefix) ? type.mid(prefix.size()) : QByteArray();
}

} // namespace

Q_DECLARE_METATYPE(TestBackend::Answer)

class TestFileUpload : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void bodyIsTheGoldenOne_data();
    void bodyIsTheGoldenOne();
    void fileNameAndContentType_data();
    void fileNameAndContentType();
    void emptyFile();
    void failures_data();
    void failures();
    void unreadableFileSendsNothing_data();
    void unreadableFileSendsNothing();
    void mimeType_data();
    void mimeType();

private:
    // A file of that name in the test's home, holding `content`.
    QString makeFile(const QString& name, const QByteArray& content = "x");
    RunTask::Outcome<Api::UploadedFileDTO> upload(const QString& path, std::optional<QUuid> id = std::nullopt);

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<TestBackend> m_logIntake;
    std::unique_ptr<TestBackend> m_backend;
    QNetworkAccessManager m_network;
    std::unique_ptr<ApiService> m_api;
};

void TestFileUpload::initTestCase()
{
    m_home = std::make_unique<TempHome>();
    m_logIntake = std::make_unique<TestBackend>();
    m_logIntake->setRefusing(true);
    qputenv("TAVIK_APP_API_BASE_URL", m_logIntake->baseUrl().toEncoded());
    m_backend = std::make_unique<TestBackend>();
    m_api = std::make_unique<ApiService>(&m_network, m_backend->baseUrl(),
                                         ApiService::TokenSource{.apiKey = u"key-1"_s, .environmentToken = u"tok"_s});
}

void TestFileUpload::init()
{
    m_backend->setDefaultAnswer({.body = BackendFixtures::bytes(u"UploadedFileDTO"_s)});
    m_backend->clearRequests();
    QTRY_VERIFY(!AppLogService::Testing::busy());
    AppLogService::Testing::clear();
}

void TestFileUpload::cleanupTestCase()
{
    m_api.reset();
    QTRY_VERIFY(!AppLogService::Testing::busy());
}

QString TestFileUpload::makeFile(const QString& name, const QByteArray& content)
{
    const QString path = m_home->path() + u'/' + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

RunTask::Outcome<Api::UploadedFileDTO> TestFileUpload::upload(const QString& path, std::optional<QUuid> id)
{
    return RunTask::run(m_api->uploadFile(QUrl::fromLocalFile(path), id));
}

void TestFileUpload::bodyIsTheGoldenOne_data()
{
    QTest::addColumn<std::optional<QUuid>>("task");
    QTest::newRow("file alone") << std::optional<QUuid>();
    QTest::newRow("with a task") << std::optional<QUuid>(taskId);
}

void TestFileUpload::bodyIsTheGoldenOne()
{
    QFETCH(std::optional<QUuid>, task);
    const auto outcome = upload(fixturePath, task);
    QVERIFY2(outcome.value, outcome.what().constData());
    QCOMPARE(*outcome.value, *Api::UploadedFileDTO::fromJson(BackendFixtures::record(u"UploadedFileDTO"_s)));

    QCOMPARE(m_backend->requestCount(), 1);
    const TestBackend::Request request = m_backend->requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, u"/api/uploaded-files/upload"_s);
    QCOMPARE(request.header("Accept"), QByteArray("application/json"));
    QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok"));
    QCOMPARE(request.header("X-Api-Key"), QByteArray("key-1"));
    const QByteArray boundary = boundaryOf(request);
    QVERIFY2(QRegularExpression(u"^TavikBoundary-[0-9A-F]{32}$"_s).match(QString::fromLatin1(boundary)).hasMatch(),
             boundary.constData());

    QByteArray golden = "--" + boundary
        + "\r\n"
          "Content-Disposition: form-data; name=\"File\"; filename=\"Report.PDF\"\r\n"
          "Content-Type: application/pdf\r\n"
          "\r\n"
        + readAll(fixturePath) + "\r\n";
    if (task) {
        golden += "--" + boundary
            + "\r\n"
              "Content-Disposition: form-data; name=\"TaskId\"\r\n"
              "\r\n"
              "0F8FAD5B-D9CB-469F-A165-70867728950E\r\n";
    }
    golden += "--" + boundary + "--\r\n";
    QCOMPARE(request.body, golden);

    // A new boundary for every upload.
    QVERIFY(upload(fixturePath).value);
    QVERIFY(boundaryOf(m_backend->requests().last()) != boundary);
}

void TestFileUpload::fileNameAndContentType_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("sentName");
    QTest::addColumn<QByteArray>("type");
    QTest::newRow("quote") << u"my \"best\" photo.JPEG"_s << QByteArray("my _best_ photo.JPEG")
                           << QByteArray("image/jpeg");
    QTest::newRow("CR and LF") << u"a\rb\nc.png"_s << QByteArray("a_b_c.png") << QByteArray("image/png");
    QTest::newRow("Korean") << u"분기 보고서.docx"_s << u"분기 보고서.docx"_s.toUtf8()
                            << QByteArray("application/vnd.openxmlformats-officedocument.wordprocessingml.document");
    QTest::newRow("last extension") << u"archive.tar.gz"_s << QByteArray("archive.tar.gz")
                                    << QByteArray("application/octet-stream");
    QTest::newRow("no extension") << u"README"_s << QByteArray("README") << QByteArray("application/octet-stream");
    QTest::newRow("percent and semicolon stay")
        << u"50% off; x.txt"_s << QByteArray("50% off; x.txt") << QByteArray("application/octet-stream");
}

void TestFileUpload::fileNameAndContentType()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, sentName);
    QFETCH(QByteArray, type);
    QVERIFY(upload(makeFile(name)).value);
    const QByteArray body = m_backend->requests().first().body;
    const QByteArray disposition = "\r\nContent-Disposition: form-data; name=\"File\"; filename=\"" + sentName
        + "\"\r\nContent-Type: " + type + "\r\n\r\nx\r\n";
    QVERIFY2(body.contains(disposition), body.constData());
}

void TestFileUpload::emptyFile()
{
    QVERIFY(upload(makeFile(u"empty.gif"_s, QByteArray())).value);
    const TestBackend::Request request = m_backend->requests().first();
    const QByteArray boundary = boundaryOf(request);
    QVERIFY(request.body.endsWith("Content-Type: image/gif\r\n\r\n\r\n--" + boundary + "--\r\n"));
}

void TestFileUpload::failures_data()
{
    QTest::addColumn<TestBackend::Answer>("answer");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QStringList>("levels"); // of the log records filed
    QTest::newRow("empty 2xx") << TestBackend::Answer{.status = 201} << u"API response body was empty."_s
                               << QStringList();
    QTest::newRow("413") << TestBackend::Answer{.status = 413, .body = "too large"}
                         << u"API request failed with HTTP 413."_s << QStringList{u"Warning"_s};
    QTest::newRow("unreadable answer") << TestBackend::Answer{.body = "{\"id\":1}"}
                                       << u"uploadFile: the answer could not be read: \"id\": expected a UUID string"_s
                                       << QStringList{u"Error"_s};
}

void TestFileUpload::failures()
{
    QFETCH(TestBackend::Answer, answer);
    m_backend->setDefaultAnswer(answer);
    const auto outcome = upload(fixturePath);
    QVERIFY(outcome.finished);
    QVERIFY(!outcome.value);
    QVERIFY(outcome.error);
    QTEST(QString::fromUtf8(outcome.what()), "description");
    QVERIFY(TestWait::until([] { return !AppLogService::Testing::busy(); }));
    QStringList levels;
    for (const QJsonObject& entry : AppLogService::Testing::pendingEntries())
        levels.append(entry.value(u"level"_s).toString());
    QTEST(levels, "levels");
}

void TestFileUpload::unreadableFileSendsNothing_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::newRow("missing") << QUrl::fromLocalFile(m_home->path() + u"/nothing.pdf"_s);
    QTest::newRow("a folder") << QUrl::fromLocalFile(m_home->path());
    QTest::newRow("not a file URL") << QUrl(u"https://example.com/a.pdf"_s);
}

void TestFileUpload::unreadableFileSendsNothing()
{
    QFETCH(QUrl, url);
    const auto outcome = RunTask::run(m_api->uploadFile(url, std::nullopt));
    QVERIFY(outcome.finished);
    QVERIFY(outcome.failure<Api::FileError>());
    // The upload has ended, and it awaits every request it makes.
    QCOMPARE(m_backend->requestCount(), 0);
}

void TestFileUpload::mimeType_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("type");
    QTest::newRow("PDF") << u"PDF"_s << u"application/pdf"_s;
    QTest::newRow("jpg") << u"jpg"_s << u"image/jpeg"_s;
    QTest::newRow("Xlsx") << u"Xlsx"_s << u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"_s;
    QTest::newRow("pptx") << u"pptx"_s
                          << u"application/vnd.openxmlformats-officedocument.presentationml.presentation"_s;
    QTest::newRow("txt") << u"txt"_s << u"application/octet-stream"_s;
    QTest::newRow("empty") << u""_s << u"application/octet-stream"_s;
}

void TestFileUpload::mimeType()
{
    QFETCH(QString, extension);
    QTEST(ApiService::mimeType(extension), "type");
}

QTEST_MAIN(TestFileUpload)
#include "test_file_upload.moc"
