// The meeting row: one table over attended, locked, ongoing, past and upcoming
// rows (icon, attendance button, menu), the detail line, the link it hands to
// the desktop's opener, and the delete confirmation.
#include "support/DeleteQuestion.h"
#include "support/FakeClock.h"
#include "support/OpenedUrls.h"

#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikIconButton.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikSymbolView.h"
#include "TavikApp/UI/Components/TavikSymbols.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Dashboard/MeetingRow.h"

#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Local 10:00 on the fake clock's day.
QDateTime at(int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 12, 15), QTime(hour, minute)).toUTC();
}

Meeting meeting(QDateTime start, QDateTime end, QString title = u"주간 회의"_s)
{
    Meeting m;
    m.id = u"m1"_s;
    m.title = std::move(title);
    m.start = std::move(start);
    m.end = std::move(end);
    return m;
}

struct Calls
{
    int toggle = 0;
    int hide = 0;
    int remove = 0;
};

std::unique_ptr<MeetingRow> makeRow(const Meeting& m, bool attended, bool locked, Calls& calls)
{
    return std::make_unique<MeetingRow>(
        m, attended, locked, [&calls] { ++calls.toggle; }, [&calls] { ++calls.hide; },
        [&calls] { ++calls.remove; });
}

QStringList actionTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions())
        texts.append(action->isSeparator() ? u"-"_s : action->text());
    return texts;
}

QAction* action(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

const QString markText = u"참석 완료로 표시"_s;
const QString unmarkText = u"참석 취소"_s;
const QString hideText = u"숨기기 (중복/다른 회의로 관리)"_s;
const QString deleteText = u"삭제 (불필요한 일정)"_s;

} // namespace

class TestTodayMeetingRow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void states_data();
    void states();
    void detailLine();
    void link_data();
    void link();
    void menuActions();
    void deleteDialog_data();
    void deleteDialog();
    void newInputsKeepTheQuestion();
};

void TestTodayMeetingRow::states_data()
{
    QTest::addColumn<int>("startHour");
    QTest::addColumn<bool>("attended");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<AdaptiveColor>("tint");
    QTest::addColumn<QString>("button");
    QTest::addColumn<AdaptiveColor>("buttonTint");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("help");
    QTest::addColumn<QStringList>("menu");

    const QString locked = u"이미 녹음된 회의 — 회의록 메뉴에서 녹음을 삭제하면 표시가 해제됩니다."_s;
    const QStringList markMenu{markText, u"-"_s, hideText, deleteText};
    const QStringList unmarkMenu{unmarkText, u"-"_s, hideText, deleteText};
    const QStringList lockedMenu{hideText, deleteText};
    // The clock stands at 10:00 local; meetings last 90 minutes.
    QTest::newRow("attended, upcoming") << 11 << true << false << u"checkmark.seal.fill"_s << Theme::success
                                        << u"checkmark.seal.fill"_s << Theme::success << true << unmarkText
                                        << unmarkMenu;
    QTest::newRow("attended, past") << 8 << true << false << u"checkmark.seal.fill"_s << Theme::success
                                    << u"checkmark.seal.fill"_s << Theme::success << true << unmarkText
                                    << unmarkMenu;
    QTest::newRow("locked, ongoing") << 9 << true << true << u"checkmark.seal.fill"_s << Theme::success
                                     << u"checkmark.seal.fill"_s << Theme::success << false << locked
                                     << lockedMenu;
    QTest::newRow("ongoing") << 9 << false << false << u"record.circle"_s << Theme::danger << u"checkmark.seal"_s
                             << Theme::leafDeep << true << markText << markMenu;
    QTest::newRow("starts now") << 10 << false << false << u"record.circle"_s << Theme::danger
                                << u"checkmark.seal"_s << Theme::leafDeep << true << markText << markMenu;
    QTest::newRow("past") << 8 << false << false << u"checkmark.circle"_s << Theme::textMuted << u"checkmark.seal"_s
                          << Theme::leafDeep << true << markText << markMenu;
    QTest::newRow("upcoming") << 11 << false << false << u"clock"_s << Theme::link << u"checkmark.seal"_s
                              << Theme::leafDeep << true << markText << markMenu;
}

void TestTodayMeetingRow::states()
{
    QFETCH(int, startHour);
    QFETCH(bool, attended);
    QFETCH(bool, locked);
    QFETCH(QString, help);
    const FakeClock clock(at(10));
    Calls calls;
    const auto row = makeRow(meeting(at(startHour), at(startHour).addSecs(90 * 60)), attended, locked, calls);
    QTEST(row->iconView()->name(), "icon");
    QTEST(row->iconView()->color(), "tint");
    QTEST(row->attendanceButton()->systemImage(), "button");
    // Marked and unmarked buttons draw different glyphs, not one in two greens.
    QVERIFY(TavikSymbols::find(u"checkmark.seal"_s) != TavikSymbols::find(u"checkmark.seal.fill"_s));
    QTEST(row->attendanceButton()->tint(), "buttonTint");
    QTEST(row->attendanceButton()->isEnabled(), "enabled");
    QCOMPARE(row->attendanceButton()->toolTip(), help);
    QCOMPARE(row->attendedBadge()->isVisibleTo(row.get()), attended);
    QCOMPARE(row->attendedBadge()->text(), u"참석 완료"_s);
    QCOMPARE(row->attendedBadge()->color(), Theme::success);

    std::unique_ptr<QMenu> menu(row->makeContextMenu(nullptr));
    QTEST(actionTexts(menu.get()), "menu");
    // A locked row offers no way to change attendance: not even a click.
    row->attendanceButton()->click();
    if (QAction* toggle = action(menu.get(), help))
        toggle->trigger();
    QCOMPARE(calls.toggle, locked ? 0 : 2);
    QCOMPARE(calls.hide + calls.remove, 0);
}

void TestTodayMeetingRow::detailLine()
{
    const FakeClock clock(at(10));
    Calls calls;
    Meeting m = meeting(at(9, 30), at(10), u"<b>x</b>"_s);
    const auto row = makeRow(m, false, false, calls);
    QCOMPARE(row->titleLabel()->text(), u"<b>x</b>"_s);
    QCOMPARE(row->titleLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(row->titleLabel()->elideMode(), Qt::ElideRight);
    QCOMPARE(row->timeText()->text(), u"09:30\u201310:00"_s);
    QCOMPARE(row->lengthText()->text(), u"· 30m"_s);
    QVERIFY(!row->attendeesText()->isVisibleTo(row.get()));
    QVERIFY(!row->calendarText()->isVisibleTo(row.get()));
    QVERIFY(!row->linkButton()->isVisibleTo(row.get()));

    m.attendees = {u"가"_s, u"나"_s, u"다"_s, u"라"_s};
    m.calendarName = u"업무"_s;
    m.end = m.start.addSecs(-60);
    row->setMeeting(m, false, false);
    QCOMPARE(row->attendeesText()->text(), u"· 가, 나, 다"_s);
    QVERIFY(row->attendeesText()->isVisibleTo(row.get()));
    QCOMPARE(row->attendeesText()->elideMode(), Qt::ElideRight);
    QCOMPARE(row->calendarText()->text(), u"· 업무"_s);
    QVERIFY(row->calendarText()->isVisibleTo(row.get()));
    QCOMPARE(row->lengthText()->text(), u"· 0m"_s);
    QCOMPARE(row->timeText()->text(), u"09:30\u201309:29"_s);

    // A long title stays on one line, cut.
    m.title = QString(400, u'가');
    row->setMeeting(m, false, false);
    row->resize(300, row->sizeHint().height());
    row->show();
    QVERIFY(QTest::qWaitForWindowExposed(row.get()));
    QVERIFY(row->titleLabel()->shownText().endsWith(u'…'));
    QVERIFY(row->width() <= 300);
}

void TestTodayMeetingRow::link_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("opens");
    QTest::newRow("https") << QUrl(u"https://meet.example.com/abc-def"_s) << true;
    QTest::newRow("http") << QUrl(u"http://meet.example.com/x"_s) << true;
    QTest::newRow("relative text") << QUrl(u"abc"_s) << false;
    QTest::newRow("javascript") << QUrl(u"javascript:alert(1)"_s) << false;
    QTest::newRow("file") << QUrl(u"file:///usr/bin/xterm"_s) << false;
    QTest::newRow("no host") << QUrl(u"https:///path"_s) << false;
    QTest::newRow("other scheme") << QUrl(u"zoommtg://join?confno=1"_s) << false;
}

void TestTodayMeetingRow::link()
{
    QFETCH(QUrl, url);
    QFETCH(bool, opens);
    const FakeClock clock(at(10));
    const OpenedUrls opened({u"https"_s, u"http"_s, u"file"_s, u"javascript"_s, u"zoommtg"_s});
    Calls calls;
    Meeting m = meeting(at(11), at(12));
    m.url = url;
    const auto row = makeRow(m, false, false, calls);
    QCOMPARE(row->linkButton()->isVisibleTo(row.get()), opens);
    QCOMPARE(row->linkButton()->toolTip(), u"회의 링크 열기"_s);
    row->linkButton()->click();
    QCOMPARE(opened.urls, opens ? QList<QUrl>{url} : QList<QUrl>{});
}

void TestTodayMeetingRow::menuActions()
{
    const FakeClock clock(at(10));
    Calls calls;
    const auto row = makeRow(meeting(at(11), at(12)), false, false, calls);
    std::unique_ptr<QMenu> menu(row->makeContextMenu(nullptr));
    // Hiding acts at once; deleting only asks.
    action(menu.get(), hideText)->trigger();
    QCOMPARE(calls.hide, 1);
    QVERIFY(!row->confirmDelete());
    action(menu.get(), deleteText)->trigger();
    QVERIFY(row->confirmDelete());
    QCOMPARE(calls.remove, 0);
    QCOMPARE(calls.toggle, 0);
    // A second delete item while asking shows the same question.
    QMessageBox* box = row->deleteDialog();
    row->askToDelete();
    QCOMPARE(row->deleteDialog(), box);
    QCOMPARE(row->findChildren<QMessageBox*>().size(), 1);
}

void TestTodayMeetingRow::deleteDialog_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("deleted");
    QTest::newRow("삭제") << u"삭제"_s << 1;
    QTest::newRow("취소") << u"취소"_s << 0;
    QTest::newRow("Esc") << u"Esc"_s << 0;
}

void TestTodayMeetingRow::deleteDialog()
{
    QFETCH(QString, answer);
    const FakeClock clock(at(10));
    Calls calls;
    QWidget window;
    window.resize(500, 200);
    auto* row = new MeetingRow(
        meeting(at(11), at(12), u"<b>x</b> & \"q\""_s), false, false, [&calls] { ++calls.toggle; },
        [&calls] { ++calls.hide; }, [&calls] { ++calls.remove; }, &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    row->askToDelete();
    QMessageBox* box = row->deleteDialog();
    QVERIFY(box);
    QCOMPARE(box->windowModality(), Qt::WindowModal);
    const QString title = u"\"<b>x</b> & \"q\"\" 일정 삭제"_s;
    QCOMPARE(box->windowTitle(), title);
    QCOMPARE(box->text(), title);
    QCOMPARE(box->informativeText(),
             u"이 일정을 \"내 회의가 아님\"으로 표시합니다. 캘린더 원본은 그대로지만 이 앱에서 다시 표시되지 않습니다. "
             u"\"숨기기\"는 일시적, \"삭제\"는 영구 무시입니다."_s);
    // Every label of the question shows its text as typed.
    QCOMPARE(box->textFormat(), Qt::PlainText);
    for (QLabel* label : box->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(deleteQuestion::buttons(box), deleteQuestion::expectedButtons());
    QVERIFY(deleteQuestion::answer(box, answer));
    QVERIFY(!row->confirmDelete());
    QTEST(calls.remove, "deleted");
    QCOMPARE(calls.toggle + calls.hide, 0);
}

void TestTodayMeetingRow::newInputsKeepTheQuestion()
{
    const FakeClock clock(at(10));
    Calls calls;
    QWidget window;
    auto* row = new MeetingRow(
        meeting(at(11), at(12)), false, false, [&calls] { ++calls.toggle; }, [&calls] { ++calls.hide; },
        [&calls] { ++calls.remove; }, &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    row->askToDelete();
    QPointer<QMessageBox> box = row->deleteDialog();
    // The panel redraws after another row's change: same row, new inputs.
    row->setMeeting(meeting(at(11), at(12), u"바뀐 제목"_s), true, true);
    QCOMPARE(row->deleteDialog(), box.data());
    QCOMPARE(row->iconView()->name(), u"checkmark.seal.fill"_s);
    QVERIFY(!row->attendanceButton()->isEnabled());
    // Callbacks handed in later are the ones the answer runs.
    int later = 0;
    row->setActions({}, {}, [&later] { ++later; });
    for (QAbstractButton* b : box->buttons())
        if (b->text() == u"삭제"_s)
            b->click();
    QTRY_VERIFY(!box);
    QCOMPARE(later, 1);
    QCOMPARE(calls.remove, 0);
    // A row dropped while asking takes its question along, calling nothing.
    row->askToDelete();
    box = row->deleteDialog();
    delete row;
    QVERIFY(!box);
    QCOMPARE(later, 1);
}

QTEST_MAIN(TestTodayMeetingRow)
#include "test_today_meeting_row.moc"
