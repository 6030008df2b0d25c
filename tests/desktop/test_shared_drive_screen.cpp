// The shared file area on the headless desktop: the reveal through the
// session bus's file manager, and screenshots of the screen, light and dark,
// wide and narrow. Set TAVIK_SCREENSHOT_DIR to keep the shots (default:
// /tmp/tavik-shared-drive).
#include "desktop/ScreenshotDir.h"
#include "desktop/Screenshots.h"
#include "support/FakeClock.h"
#include "support/FakeFileManager.h"
#include "support/StoreFixtures.h"
#include "support/TempHome.h"

#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Services/Community/CommunityIdentity.h"
#include "TavikApp/State/SharedDrive/SharedDriveArea.h"
#include "TavikApp/UI/Components/ThemeController.h"
#include "TavikApp/UI/SharedDrive/DriveGridLayout.h"
#include "TavikApp/UI/SharedDrive/SharedDriveView.h"

#include <QDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestSharedDriveScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void revealsInTheFileManager();
    void screenshots();

private:
    QDir m_dir;
};

void TestSharedDriveScreen::initTestCase()
{
    QVERIFY(ScreenshotDir::open(m_dir, u"tavik-shared-drive"_s));
    ScreenshotDir::useKoreanLocale();
}

void TestSharedDriveScreen::cleanupTestCase()
{
    ScreenshotDir::resetLocale();
    ThemeController::shared().setThemeMode(u"light"_s);
}

void TestSharedDriveScreen::revealsInTheFileManager()
{
    TempHome home;
    CommunityIdentity::startLocal();
    const QString storePath = home.dataHome() + u"/tavik-app/default.store"_s;
    QDir().mkpath(QFileInfo(storePath).absolutePath());
    auto store = openStore(storePath);
    RecordContext context(*store);
    QList<QUrl> opened;
    SharedDriveArea area(context, {.openUrl = [&opened](const QUrl& url) { opened.append(url); }});
    const QString source = home.path() + u"/in/보고서 1.pdf"_s;
    QDir().mkpath(home.path() + u"/in"_s);
    QDir().mkpath(home.path() + u"/Downloads"_s);
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    area.uploadFile(source);
    const auto record = context.fetchFirst<UploadedFileModel>();
    QVERIFY(record);
    {
        FakeFileManager manager;
        QVERIFY(manager.isRegistered());
        area.download(record);
        QCOMPARE(area.lastUploadMessage(), u"보고서 1.pdf 파일을 다운로드 폴더에 저장했습니다."_s);
        const QString copy = home.path() + u"/Downloads/보고서 1.pdf"_s;
        QTRY_COMPARE(manager.shownItems(), QStringList({QUrl::fromLocalFile(copy).toString(QUrl::FullyEncoded)}));
        QVERIFY(manager.shownItems().first().startsWith(u"file:///"_s));
        // Its answer handled, the folder is not opened as well.
        QVERIFY(FakeFileManager::answersHandled());
        QVERIFY(opened.isEmpty());
    }
    // No file manager on the bus: the folder is opened instead.
    area.download(record);
    QTRY_COMPARE(opened, QList<QUrl>({QUrl::fromLocalFile(home.path() + u"/Downloads"_s)}));
}

void TestSharedDriveScreen::screenshots()
{
    TempHome home("Asia/Seoul");
    FakeClock clock(QDateTime(QDate(2026, 12, 15), QTime(1, 30), Qt::UTC));
    CommunityIdentity::startLocal();
    const QString storePath = home.dataHome() + u"/tavik-app/default.store"_s;
    QDir().mkpath(QFileInfo(storePath).absolutePath());
    auto store = openStore(storePath);
    RecordContext context(*store);
    const QStringList names = {u"2026 하반기 사업계획 최종본 (검토 의견 반영) - 배포용 사본.pptx"_s,
                               u"회의록-12월.docx"_s, u"screenshot.png"_s, u"예산표.xlsx"_s};
    for (int i = 0; i < names.size(); ++i) {
        clock.advance(3600'000);
        context.insert(UploadedFileModel::make(SharedDriveArea::uploadFolderId, names.at(i),
                                               u"/nowhere/"_s + names.at(i), std::nullopt, qint64(1234567) * (i + 1),
                                               u"tavik-app"_s, std::nullopt));
    }
    QVERIFY(context.save());

    ThemeController::shared().setThemeMode(u"light"_s);
    SharedDriveView view(context);
    view.resize(1180, 1000);
    view.move(0, 0);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, TestWait::eventuallyMs));
    view.area()->setSelectedFolderId(u"meetings"_s);
    view.area()->setMessage(u"회의록-12월.docx 파일을 회의 자료에 저장했습니다."_s);
    QTRY_VERIFY(view.grid()->isSideBySide());
    QVERIFY(Screenshots::shoot(view, m_dir, u"shared-drive"_s));

    view.resize(560, 1000);
    view.area()->setError(
        u"클라우드 업로드에 실패하여 로컬에만 저장했습니다. (파일 크기가 서버 한도를 초과했습니다)"_s);
    QTRY_VERIFY(!view.grid()->isSideBySide());
    QVERIFY(Screenshots::shoot(view, m_dir, u"shared-drive-narrow"_s));

    SharedDriveView empty(context);
    for (const auto& record : context.fetch<UploadedFileModel>())
        context.remove(record);
    QVERIFY(context.save());
    empty.resize(1180, 1000);
    empty.move(0, 0);
    empty.show();
    QVERIFY(QTest::qWaitForWindowExposed(&empty, TestWait::eventuallyMs));
    QVERIFY(Screenshots::shoot(empty, m_dir, u"shared-drive-empty"_s));
}

QTEST_MAIN(TestSharedDriveScreen)
#include "test_shared_drive_screen.moc"
