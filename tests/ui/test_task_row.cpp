// The task row: tracked time, the source link, the buttons of each state,
// and every painted button clicked in a shown list; titles painted as
// plain text.
#include "TaskListFixture.h"
#include "TavikApp/State/EventIntakeController.h"

#include "support/OpenedUrls.h"
#include "TavikApp/UI/Tasks/TaskCommentsPopover.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Tasks/TaskRow.h"
#include "TavikAppCore/Services/ReportBuilder.h"

#include <QHelpEvent>
#include <QMessageBox>
#include <QToolTip>

using namespace Qt::StringLiterals;
using namespace TaskScreenTest;
using namespace TaskListTest;
using Element = TaskRow::Element;

namespace {

QStringList buttonLabels(const QList<TaskRow::Item>& items)
{
    QStringList out;
    for (const auto& i : items)
        if (i.isButton())
            out.append(i.label);
    return out;
}

QString labelOf(const QList<TaskRow::Item>& items, Element e)
{
    for (const auto& i : items)
        if (i.element == e)
            return i.label;
    return {};
}

// The columns in `rect` of `image` holding ink of the text colour.
int inkWidth(const QImage& image, const QRect& rect)
{
    const QColor text = Theme::text.current();
    int left = rect.right() + 1, right = -1;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (qAbs(QColor(image.pixel(x, y)).lightness() - text.lightness()) < 40) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return right < 0 ? 0 : right - left;
}

} // namespace

class TestTaskRow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { refuseLogUploads(); }
    void trackedSeconds_data();
    void trackedSeconds();
    void sourceURL_data();
    void sourceURL();
    void buttons_data();
    void buttons();
    void paintedButtonsAct_data();
    void paintedButtonsAct();
    void titlesArePlainText();
    void everyTextWholeAtEachWidth_data();
    void everyTextWholeAtEachWidth();
};

void TestTaskRow::trackedSeconds_data()
{
    QTest::addColumn<QString>("sessions"); // own: o, other task: x, no task: n, filtered own: f
    QTest::addColumn<QString>("shown");
    QTest::newRow("none") << QString() << u"0m"_s;
    QTest::newRow("ten minutes of overlap count once") << u"oo"_s << u"50m"_s;
    QTest::newRow("other tasks' and unlinked ignored") << u"oxn"_s << u"30m"_s;
    QTest::newRow("filtered counted") << u"of"_s << u"50m"_s;
}

void TestTaskRow::trackedSeconds()
{
    QFETCH(QString, sessions);
    QFETCH(QString, shown);
    Fixture f;
    const auto task = f.add(u"t"_s);
    QList<std::shared_ptr<ActivitySessionModel>> list;
    const QDateTime start = f.now().addSecs(-7200);
    for (qsizetype i = 0; i < sessions.size(); ++i) {
        const QChar c = sessions.at(i);
        const std::optional<QUuid> id = c == u'x' ? std::optional(QUuid::createUuid())
                                        : c == u'n' ? std::nullopt
                                                    : std::optional(task->id());
        // Each starts 20 minutes after the previous and lasts 30.
        list.append(session(id, start.addSecs(i * 1200), 1800, u"a.com"_s, c == u'f'));
    }
    QCOMPARE(ReportBuilder::format(TaskRow::trackedSeconds(*task, list)), shown);
    TaskRow::Facts facts{false, TaskRow::trackedSeconds(*task, list), f.snapshot().todayEnd};
    QCOMPARE(labelOf(TaskRow::layout(QRectF(0, 0, 700, 52), *task, facts), Element::time), shown);
}

void TestTaskRow::sourceURL_data()
{
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("url"); // empty: none
    QTest::newRow("plain http, then https with words") << u"http://a\nhttps://x.y/p more"_s << u"https://x.y/p"_s;
    QTest::newRow("capital scheme") << u"HTTPS://x.y/p"_s << QString();
    QTest::newRow("inside a word") << u"note:https://a.b"_s << u"https://a.b"_s;
    QTest::newRow("bad token, then a good line") << u"see https://[bad\nhttps://ok.example/x"_s
                                                  << u"https://ok.example/x"_s;
    QTest::newRow("scheme alone") << u"https://"_s << QString();
    QTest::newRow("blanks around, tab cut") << u" \thttps://a.b/c\tmore "_s << u"https://a.b/c"_s;
    QTest::newRow("no link") << u"just words"_s << QString();
}

void TestTaskRow::sourceURL()
{
    QFETCH(QString, notes);
    QFETCH(QString, url);
    const auto found = TaskRow::sourceURL(notes);
    QCOMPARE(found ? found->toString() : QString(), url);
    QVERIFY(!TaskRow::sourceURL(std::nullopt));
}

void TestTaskRow::buttons_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QString>("time");
    const QString done = u"할 일 완료로 변경"_s;
    QTest::newRow("open, today") << u"today"_s
                                 << QStringList{done, u"언젠가 할 일로 이동"_s, u"코멘트"_s, u"삭제"_s,
                                                u"태스크 추적 시작"_s}
                                 << u"0m"_s;
    QTest::newRow("completed: no move button")
        << u"completed"_s
        << QStringList{u"할 일 미완료로 변경"_s, u"코멘트"_s, u"삭제"_s, u"태스크 추적 시작"_s} << u"0m"_s;
    QTest::newRow("due at todayEnd is later") << u"atEnd"_s
                                              << QStringList{done, u"오늘 할 일로 이동"_s, u"코멘트"_s, u"삭제"_s,
                                                             u"태스크 추적 시작"_s}
                                              << u"0m"_s;
    QTest::newRow("due just before todayEnd") << u"beforeEnd"_s
                                              << QStringList{done, u"언젠가 할 일로 이동"_s, u"코멘트"_s, u"삭제"_s,
                                                             u"태스크 추적 시작"_s}
                                              << u"0m"_s;
    QTest::newRow("active, with a link and an estimate")
        << u"active"_s
        << QStringList{done, u"언젠가 할 일로 이동"_s, u"출처 열기"_s, u"코멘트"_s, u"삭제"_s, u"태스크 추적 중지"_s}
        << u"0m / 1h 30m"_s;
}

void TestTaskRow::buttons()
{
    QFETCH(QString, state);
    QFETCH(QStringList, labels);
    QFETCH(QString, time);
    Fixture f;
    const QDateTime end = f.snapshot().todayEnd;
    const auto task = f.add(u"t"_s, state == u"atEnd"_s       ? std::optional(end)
                                    : state == u"beforeEnd"_s ? std::optional(end.addSecs(-60))
                                                              : std::nullopt,
                            state == u"completed"_s);
    if (state == u"active"_s) {
        task->setNotes(u"https://x.y/p"_s);
        task->setEstimatedDuration(5400);
    }
    const QList<TaskRow::Item> items =
        TaskRow::layout(QRectF(0, 0, 700, 52), *task, {state == u"active"_s, 0, end});
    QCOMPARE(buttonLabels(items), labels);
    QCOMPARE(labelOf(items, Element::time), time);
    for (const auto& i : items)
        if (i.isButton())
            QCOMPARE(i.help.isEmpty(), i.element == Element::completion);
}

void TestTaskRow::paintedButtonsAct_data()
{
    QTest::addColumn<Element>("element");
    QTest::newRow("completion") << Element::completion;
    QTest::newRow("move") << Element::move;
    QTest::newRow("link") << Element::link;
    QTest::newRow("comments") << Element::comments;
    QTest::newRow("delete") << Element::remove;
    QTest::newRow("tracking") << Element::tracking;
}

void TestTaskRow::paintedButtonsAct()
{
    QFETCH(Element, element);
    Fixture f;
    const auto task = f.add(u"버튼 행"_s);
    task->setNotes(u"출처 https://x.y/p"_s);
    f.save();
    const OpenedUrls catcher({u"https"_s});
    Screen screen(f);
    QListView* list = screen.view->listView();
    const int row = screen.model().rowOf(task->id());
    const QRect rowRect = list->visualRect(screen.model().index(row));
    QRectF button;
    QString help;
    for (const auto& i : screen.view->rowDelegate()->itemsAt(rowRect.adjusted(4, 0, -4, 0), *task))
        if (i.element == element) {
            button = i.rect;
            help = i.help;
        }
    QVERIFY(!button.isEmpty());
    if (!help.isEmpty()) {
        QHelpEvent tip(QEvent::ToolTip, button.center().toPoint(), list->viewport()->mapToGlobal(button.center().toPoint()));
        QApplication::sendEvent(list->viewport(), &tip);
        QTRY_COMPARE(QToolTip::text(), help);
    }
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, button.center().toPoint());
    switch (element) {
    case Element::completion: QCOMPARE(f.stored(task->id(), u"isCompleted"_s), u"1"_s); break;
    case Element::move: QCOMPARE(f.stored(task->id(), u"planningBucketRaw"_s), u"someday"_s); break;
    case Element::link: QCOMPARE(catcher.urls, QList<QUrl>{QUrl(u"https://x.y/p"_s)}); break;
    case Element::comments: {
        auto* popover = qobject_cast<TaskCommentsPopover*>(QApplication::activePopupWidget());
        QVERIFY(popover);
        popover->close();
        break;
    }
    case Element::remove:
        QVERIFY(screen.view->operations().deletionDialog());
        QCOMPARE(screen.view->operations().pendingDeletion(), task);
        break;
    case Element::tracking: QCOMPARE(f.state.intake().activeTaskId(), std::optional(task->id())); break;
    default: QFAIL("no such button");
    }
    if (element != Element::link)
        QVERIFY(catcher.urls.isEmpty()); // opened only on its own click
}

void TestTaskRow::titlesArePlainText()
{
    Fixture f;
    const auto marked = f.add(u"<b>x</b>"_s);
    f.save();
    Screen screen(f);
    QListView* list = screen.view->listView();
    const QImage image = list->viewport()->grab().toImage();
    const QRect rowRect = list->visualRect(screen.model().index(screen.model().rowOf(marked->id())));
    QRect title;
    for (const auto& i : screen.view->rowDelegate()->itemsAt(rowRect.adjusted(4, 0, -4, 0), *marked))
        if (i.element == Element::title)
            title = i.rect.toAlignedRect();
    // Eight characters of ink, not one bold letter.
    const int plain = QFontMetrics(Theme::body()).horizontalAdvance(u"<b>x</b>"_s);
    QVERIFY2(inkWidth(image, title) > plain / 2, qPrintable(QString::number(inkWidth(image, title))));
}

void TestTaskRow::everyTextWholeAtEachWidth_data()
{
    // 352: the row of the list pane at its least width (the window's 900×640).
    QTest::addColumn<int>("width");
    for (int width : {352, 400, 460, 520, 600, 700})
        QTest::newRow(qPrintable(QString::number(width))) << width;
}

void TestTaskRow::everyTextWholeAtEachWidth()
{
    QFETCH(int, width);
    Fixture f;
    const QDateTime end = f.snapshot().todayEnd;
    // The most a row holds: a date, a priority, an estimate and a link; and less.
    const auto full = f.add(u"분기 보고서 초안 정리와 검토 요청"_s, seoul(18, 9), false, u"scheduled"_s);
    full->setPriority(VQTask::Priority::medium);
    full->setEstimatedDuration(5400);
    full->setNotes(u"https://docs.example.com/q"_s);
    const auto someday = f.add(u"언젠가 읽을 것"_s, {}, false, u"someday"_s);
    someday->setPriority(VQTask::Priority::high);
    const auto dated = f.add(u"날짜만"_s, seoul(16, 9));
    const QRectF rect(4, 0, width, TaskRow::taskHeight);
    const QFontMetricsF caption(Theme::caption());
    for (const auto& task : {full, someday, dated}) {
        const QList<TaskRow::Item> items = TaskRow::layout(rect, *task, {false, 3600 * 12.5, end});
        for (qsizetype i = 0; i < items.size(); ++i) {
            const TaskRow::Item& a = items.at(i);
            QVERIFY2(rect.contains(a.rect), qPrintable(a.label));
            for (qsizetype j = i + 1; j < items.size(); ++j)
                QVERIFY2(!a.rect.intersects(items.at(j).rect), qPrintable(a.label + u" over "_s + items.at(j).label));
            // The meta label, the badge and the time read whole.
            const qreal text = caption.horizontalAdvance(a.label);
            if (a.element == Element::meta || a.element == Element::time)
                QVERIFY2(a.rect.width() >= text + caption.height(), qPrintable(a.label));
            if (a.element == Element::priority)
                QVERIFY2(a.rect.width() >= text + 16, qPrintable(a.label));
        }
        QCOMPARE(labelOf(items, Element::title), task->title());
    }
}

QTEST_MAIN(TestTaskRow)
#include "test_task_row.moc"
