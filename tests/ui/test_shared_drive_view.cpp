#include "support/FakeClock.h"
#include "support/PlatformTexts.h"
#include "support/StoreFixtures.h"
#include "support/TempHome.h"

#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Services/Community/CommunityIdentity.h"
#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikEmptyState.h"
#include "TavikApp/UI/Components/TavikIconButton.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPanel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/SharedDrive/DriveColumn.h"
#include "TavikApp/UI/SharedDrive/DriveDropZone.h"
#include "TavikApp/UI/SharedDrive/DriveGridLayout.h"
#include "TavikApp/UI/SharedDrive/FolderTreeView.h"
#include "TavikApp/UI/SharedDrive/SharedDriveView.h"
#include "TavikApp/UI/SharedDrive/WebFileRow.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QMimeData>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QDateTime kNow(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC);

QString makeFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write("x");
    return path;
}

} // namespace

class TestSharedDriveView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void emptyList();
    void newestSixtyRows();
    void selectionChangesTitlesOnly();
    void treeLevels();
    void arrangementFollowsWidth();
    void dropZone_data();
    void dropZone();
    void pickerAndStatusLines();
    void rowActions();

private:
    void seed(int count);
    void press(const QString& folderId);

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<RecordStore> m_store;
    std::unique_ptr<RecordContext> m_context;
    std::unique_ptr<SharedDriveView> m_view;
};

void TestSharedDriveView::init()
{
    m_home = std::make_unique<TempHome>();
    m_clock = std::make_unique<FakeClock>(kNow);
    CommunityIdentity::startLocal();
    const QString path = m_home->dataHome() + u"/tavik-app/default.store"_s;
    QDir().mkpath(QFileInfo(path).absolutePath());
    m_store = openStore(path);
    m_context = std::make_unique<RecordContext>(*m_store);
}

void TestSharedDriveView::cleanup()
{
    m_view.reset();
    m_context.reset();
    m_store.reset();
    m_clock.reset();
    m_home.reset();
}

// `count` records a minute apart, record i named "file-i.pdf", the last one newest.
void TestSharedDriveView::seed(int count)
{
    for (int i = 0; i < count; ++i) {
        m_clock->set(kNow.addSecs(60 * i));
        m_context->insert(UploadedFileModel::make(SharedDriveArea::uploadFolderId, u"file-%1.pdf"_s.arg(i),
                                                  u"/nowhere/file-%1.pdf"_s.arg(i), std::nullopt, 1500 * i,
                                                  u"tavik-app"_s, std::nullopt));
    }
    QVERIFY(m_context->save());
    m_clock->set(kNow.addDays(1));
}

void TestSharedDriveView::press(const QString& folderId)
{
    FolderTreeView* tree = m_view->folderTree();
    QTreeWidgetItem* item = tree->itemFor(folderId);
    QVERIFY(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

void TestSharedDriveView::emptyList()
{
    m_view = std::make_unique<SharedDriveView>(*m_context);
    m_view->resize(1100, 900);
    m_view->show();
    QCOMPARE(m_view->windowTitle(), u"파일"_s);
    QCOMPARE(m_view->badge()->text(), u"0개 파일"_s);
    QVERIFY(m_view->emptyState()->isVisible());
    QCOMPARE(m_view->emptyState()->messageLabel()->text(), u"아직 업로드한 파일이 없습니다."_s);
    QVERIFY(!m_view->table()->isVisible());
    QVERIFY(!m_view->messageLine()->isVisible());
    QVERIFY(!m_view->errorLine()->isVisible());
    QCOMPARE(PlatformTexts::foreignTexts(m_view.get()), QStringList());
}

void TestSharedDriveView::newestSixtyRows()
{
    seed(61);
    m_view = std::make_unique<SharedDriveView>(*m_context);
    m_view->resize(1100, 900);
    m_view->show();

    QCOMPARE(m_view->badge()->text(), u"61개 파일"_s);
    QVERIFY(!m_view->emptyState()->isVisible());
    QCOMPARE(m_view->rows().size(), 60);
    QCOMPARE(m_view->rows().first()->nameLabel()->text(), u"file-60.pdf"_s);
    QCOMPARE(m_view->rows().last()->nameLabel()->text(), u"file-1.pdf"_s);

    // A new file comes first; the oldest row shown gives way.
    m_view->area()->uploadFile(makeFile(m_home->path() + u"/in/new.pdf"_s));
    QTRY_COMPARE(m_view->badge()->text(), u"62개 파일"_s);
    QCOMPARE(m_view->rows().size(), 60);
    QCOMPARE(m_view->rows().first()->nameLabel()->text(), u"new.pdf"_s);
    QCOMPARE(m_view->rows().last()->nameLabel()->text(), u"file-2.pdf"_s);
}

void TestSharedDriveView::selectionChangesTitlesOnly()
{
    seed(3);
    m_view = std::make_unique<SharedDriveView>(*m_context);
    m_view->resize(1100, 900);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    QCOMPARE(m_view->breadcrumbLast()->text(), u"tavik-app"_s);
    QCOMPARE(m_view->filesPanel()->titleLabel()->text(), u"tavik-app"_s);
    const QList<WebFileRow*> rows = m_view->rows();

    press(u"meetings"_s);
    QCOMPARE(m_view->area()->selectedFolderId(), u"meetings"_s);
    QCOMPARE(m_view->breadcrumbLast()->text(), u"회의 자료"_s);
    QCOMPARE(m_view->filesPanel()->titleLabel()->text(), u"회의 자료"_s);
    QCOMPARE(m_view->rows(), rows);

    // Groups cannot be selected, nor closed.
    press(u"projects"_s);
    press(u"root"_s);
    QCOMPARE(m_view->area()->selectedFolderId(), u"meetings"_s);
    m_view->folderTree()->collapseItem(m_view->folderTree()->itemFor(u"projects"_s));
    QVERIFY(m_view->folderTree()->itemFor(u"projects"_s)->isExpanded());

    press(u"archive"_s);
    QCOMPARE(m_view->breadcrumbLast()->text(), u"Archive"_s);
}

void TestSharedDriveView::treeLevels()
{
    m_view = std::make_unique<SharedDriveView>(*m_context);
    m_view->resize(1100, 900);
    m_view->show();
    FolderTreeView* tree = m_view->folderTree();
    auto left = [&](const QString& id) { return tree->visualItemRect(tree->itemFor(id)).left(); };
    const int step = tree->indentation();
    QVERIFY(step >= FolderTreeView::levelIndent + 10);
    QCOMPARE(left(u"projects"_s) - left(u"root"_s), step);
    QCOMPARE(left(u"tavik-app"_s) - left(u"projects"_s), step);
    QCOMPARE(left(u"archive"_s), left(u"tavik-app"_s));
    QCOMPARE(left(u"meetings"_s), left(u"projects"_s));
    for (const QString& id : {u"root"_s, u"projects"_s, u"tavik-app"_s, u"archive"_s, u"meetings"_s, u"reports"_s})
        QVERIFY2(tree->visualItemRect(tree->itemFor(id)).bottom() < tree->viewport()->height(), qPrintable(id));
}

void TestSharedDriveView::arrangementFollowsWidth()
{
    seed(2);
    m_view = std::make_unique<SharedDriveView>(*m_context);
    m_view->show();
    QWidget* folders = m_view->grid()->itemAt(0)->widget();
    QWidget* files = m_view->grid()->itemAt(1)->widget();

    m_view->resize(m_view->grid()->sideBySideWidth() + 200, 900);
    QTRY_VERIFY(m_view->grid()->isSideBySide());
    QCOMPARE(folders->y(), files->y());
    QVERIFY(folders->x() < files->x());
    QVERIFY(folders->height() >= DriveLayout::panelMinHeight);
    QVERIFY(files->height() >= DriveLayout::panelMinHeight);

    m_view->resize(m_view->grid()->sideBySideWidth() - 100, 900);
    QTRY_VERIFY(!m_view->grid()->isSideBySide());
    QCOMPARE(folders->x(), files->x());
    QCOMPARE(files->y(), folders->geometry().bottom() + 1 + DriveGridLayout::spacingBetween);

    m_view->resize(m_view->grid()->sideBySideWidth() + 200, 900);
    QTRY_VERIFY(m_view->grid()->isSideBySide());

    // The row's columns keep the header's widths.
    WebFileRow* row = m_view->rows().first();
    QCOMPARE(row->sizeText()->width(), DriveColumn::size);
    QCOMPARE(row->dateText()->width(), DriveColumn::uploadedAt);
    // Both buttons lie inside the row, the delete button at its trailing edge.
    QCOMPARE(row->deleteButton()->geometry().right(), row->width() - 1);
    QVERIFY(row->downloadButton()->geometry().left() > row->dateText()->geometry().left());
    QVERIFY(row->rect().contains(row->downloadButton()->geometry()));
}

void TestSharedDriveView::dropZone_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("engages");
    QTest::newRow("file") << u"file"_s << true;
    QTest::newRow("text") << u"text"_s << false;
    QTest::newRow("file and web address") << u"mixed"_s << false;
}

void TestSharedDriveView::dropZone()
{
    QFETCH(QString, kind);
    QFETCH(bool, engages);
    m_view = std::make_unique<SharedDriveView>(*m_context);
    m_view->resize(1100, 900);
    m_view->show();
    DriveDropZone* zone = m_view->dropZone();
    const QString file = makeFile(m_home->path() + u"/in/dropped.pdf"_s);
    QMimeData data;
    if (kind == u"text"_s)
        data.setText(file);
    else if (kind == u"file"_s)
        data.setUrls({QUrl::fromLocalFile(file)});
    else
        data.setUrls({QUrl::fromLocalFile(file), QUrl(u"https://example.com/a.pdf"_s)});
    const QPoint at = zone->rect().center();

    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(zone, &enter);
    QCOMPARE(enter.isAccepted(), engages);
    QCOMPARE(zone->isTargeted(), engages);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(zone, &drop);
    QVERIFY(!zone->isTargeted());
    QCOMPARE(m_context->fetchCount(UploadedFileModel::description()), engages ? 1 : 0);
    if (engages)
        QCOMPARE(m_view->messageLine()->text(), u"dropped.pdf 파일을 tavik-app에 저장했습니다."_s);
}

void TestSharedDriveView::pickerAndStatusLines()
{
    m_view = std::make_unique<SharedDriveView>(*m_context);
    m_view->resize(1100, 900);
    m_view->show();
    const QStringList chosen = {makeFile(m_home->path() + u"/in/one.pdf"_s),
                                makeFile(m_home->path() + u"/in/two.png"_s)};
    m_view->setPicker([&](QWidget*) { return chosen; });
    QTest::mouseClick(m_view->dropZone()->pickButton(), Qt::LeftButton);
    QCOMPARE(m_context->fetchCount(UploadedFileModel::description()), 2);
    QTRY_COMPARE(m_view->rows().size(), 2);
    QVERIFY(m_view->messageLine()->isVisible());
    QCOMPARE(m_view->messageLine()->text(), u"two.png 파일을 tavik-app에 저장했습니다."_s);

    const QString longText = u"실패 "_s.repeated(80);
    m_view->area()->setError(longText);
    QVERIFY(!m_view->messageLine()->isVisible());
    QVERIFY(m_view->errorLine()->isVisible());
    QCOMPARE(m_view->errorLine()->text(), longText);
    QVERIFY(m_view->errorLine()->wordWrap());
    QTRY_VERIFY(m_view->errorLine()->height() > 2 * m_view->errorLine()->fontMetrics().height());

    QTest::mouseClick(m_view->newFolderButton(), Qt::LeftButton);
    QVERIFY(!m_view->errorLine()->isVisible());
    QVERIFY(m_view->messageLine()->isVisible());
    QCOMPARE(m_view->messageLine()->text(), u"새 폴더 생성은 웹 파일 관리 API 연결 후 활성화됩니다."_s);
    QCOMPARE(m_view->newFolderButton()->accessibleName(), u"새 폴더"_s);
}

void TestSharedDriveView::rowActions()
{
    m_view = std::make_unique<SharedDriveView>(*m_context);
    m_view->resize(1100, 900);
    m_view->show();
    m_view->area()->uploadFile(makeFile(m_home->path() + u"/in/a.pdf"_s));
    QTRY_COMPARE(m_view->rows().size(), 1);
    WebFileRow* row = m_view->rows().first();
    QCOMPARE(row->sizeText()->text(), WebFileRow::sizeLabel(1));
    QCOMPARE(WebFileRow::sizeLabel(1500), QLocale().formattedDataSize(1500, 1, QLocale::DataSizeSIFormat));
    QCOMPARE(row->nameLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(m_view->breadcrumbLast()->textFormat(), Qt::PlainText);
    QCOMPARE(m_view->errorLine()->textFormat(), Qt::PlainText);
    QCOMPARE(row->downloadButton()->accessibleName(), u"다운로드"_s);
    QCOMPARE(row->deleteButton()->toolTip(), u"삭제"_s);

    QDir().mkpath(m_home->path() + u"/Downloads"_s);
    QTest::mouseClick(row->downloadButton(), Qt::LeftButton);
    QCOMPARE(m_view->messageLine()->text(), u"a.pdf 파일을 다운로드 폴더에 저장했습니다."_s);

    // No question first: the record goes at once.
    QTest::mouseClick(row->deleteButton(), Qt::LeftButton);
    QCOMPARE(m_view->messageLine()->text(), u"a.pdf 파일을 삭제했습니다."_s);
    QTRY_COMPARE(m_view->rows().size(), 0);
    QVERIFY(m_view->emptyState()->isVisible());
}

QTEST_MAIN(TestSharedDriveView)
#include "test_shared_drive_view.moc"
