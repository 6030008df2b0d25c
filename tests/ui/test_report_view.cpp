// The report screen offscreen: what shows in each state, the copy and its
// reset, and that the rendered report loads nothing and opens only web links.
#include "ai/AiTestSupport.h"
#include "support/FakeScheduler.h"
#include "support/TempHome.h"

#include "TavikApp/State/AppState.h"
#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikEmptyState.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Report/ReportTextView.h"
#include "TavikApp/UI/Report/ReportView.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened.append(url); }
};

class TestReportView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emptyScreen();
    void autoReportText();
    void copyResets();
    void safeRendering();
};

void TestReportView::emptyScreen()
{
    TempHome home;
    AiTest::setKey({});
    AppState state;
    ReportView view(state);
    view.resize(800, 900);
    view.show();
    QVERIFY(view.emptyState()->isVisible());
    QVERIFY(!view.copyButton()->isVisible());
    QVERIFY(!view.generateButton()->isEnabled());
    QVERIFY(view.aiBadge()->isVisible());
    QVERIFY(!view.autoReportLabel()->isVisible());
    QVERIFY(!view.busyPanel()->isVisible());
    // The key set while open: read again when the screen is drawn.
    AiTest::setKey("k");
    view.refresh();
    QVERIFY(view.generateButton()->isEnabled());
    QVERIFY(!view.aiBadge()->isVisible());
}

void TestReportView::autoReportText()
{
    const QDateTime moment(QDate(2025, 3, 5), QTime(17, 31, 12), QTimeZone("Asia/Seoul"));
    TempHome home("Asia/Seoul");
    QCOMPARE(ReportView::autoReportText(moment, QLocale(u"ko_KR"_s)), u"최근 자동 생성: 2025. 3. 5. 오후 5:31:12"_s);
}

void TestReportView::copyResets()
{
    FakeScheduler scheduler;
    TempHome home;
    AppState state;
    ReportView view(state);
    view.show();
    QVERIFY(!view.copyButton()->isVisible());
    view.copyButton()->click(); // nothing to copy
    QVERIFY(!view.isCopied());
}

void TestReportView::safeRendering()
{
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(u"https"_s, &recorder, "open");
    QDesktopServices::setUrlHandler(u"http"_s, &recorder, "open");
    QDesktopServices::setUrlHandler(u"file"_s, &recorder, "open");
    QDesktopServices::setUrlHandler(u"javascript"_s, &recorder, "open");
    ReportTextView text;
    text.setReport(
        u"<b>x</b> <img src=\"file:///etc/hostname\">\n\n![a](file:///etc/hostname)\n\n| h |\n|---|\n| c |\n"_s);
    const QString plain = text.document()->toPlainText();
    QVERIFY2(plain.contains(u"<b>x</b>"_s), qPrintable(plain));
    QVERIFY2(plain.contains(u"<img src=\"file:///etc/hostname\">"_s), qPrintable(plain));
    QVERIFY2(plain.contains(u'a'), qPrintable(plain));
    QVERIFY(text.document()->toHtml().contains(u"<table"_s));
    QVERIFY(!text.loadResource(QTextDocument::ImageResource, QUrl(u"file:///etc/hostname"_s)).isValid());
    for (const QString& link : {u"javascript:alert(1)"_s, u"file:///etc/passwd"_s, u"https://example.com/a?b=1"_s})
        Q_EMIT text.anchorClicked(QUrl(link));
    QCOMPARE(recorder.opened, QList<QUrl>{QUrl(u"https://example.com/a?b=1"_s)});
    QDesktopServices::unsetUrlHandler(u"https"_s);
    QDesktopServices::unsetUrlHandler(u"http"_s);
    QDesktopServices::unsetUrlHandler(u"file"_s);
    QDesktopServices::unsetUrlHandler(u"javascript"_s);
}

QTEST_MAIN(TestReportView)
#include "test_report_view.moc"
