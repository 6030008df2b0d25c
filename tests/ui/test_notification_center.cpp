#include "support/FakeClock.h"
#include "support/SqliteShell.h"
#include "support/StoreFixtures.h"
#include "support/TempHome.h"

#include "TavikApp/Models/AppNotificationModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikIconButton.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPanel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Notifications/NotificationCenterView.h"

#include <QCheckBox>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const QDateTime start(QDate(2026, 12, 15), QTime(1, 0), Qt::UTC);
} // namespace

class TestNotificationCenter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void emptyCentre();
    void panelsAndActions();
    void icons_data();
    void icons();

private:
    std::shared_ptr<AppNotificationModel> add(const QString& kind, const QString& title, int minutesAgo, bool read,
                                              std::optional<QString> body = {});

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeClock> m_clock;
    QString m_path;
    std::unique_ptr<RecordStore> m_store;
    std::unique_ptr<AppState> m_state;
};

void TestNotificationCenter::init()
{
    m_home = std::make_unique<TempHome>("Asia/Seoul");
    m_clock = std::make_unique<FakeClock>(start);
    m_path = m_home->dataHome() + u"/notes.store"_s;
    m_store = openStore(m_path);
    m_state = std::make_unique<AppState>();
    m_state->attach(*m_store);
}

void TestNotificationCenter::cleanup()
{
    m_state.reset();
    m_store.reset();
    m_clock.reset();
    m_home.reset();
}

std::shared_ptr<AppNotificationModel> TestNotificationCenter::add(const QString& kind, const QString& title,
                                                                  int minutesAgo, bool read, std::optional<QString> body)
{
    auto n = AppNotificationModel::make(kind, title, std::move(body), std::nullopt);
    n->setCreatedAt(start.addSecs(-60 * minutesAgo));
    if (read)
        n->setReadAt(start.addSecs(-30));
    m_state->recordContext()->insert(n);
    return n;
}

void TestNotificationCenter::emptyCentre()
{
    NotificationCenterView view(*m_state, *m_state->recordContext());
    view.show();
    QCOMPARE(view.windowTitle(), u"알림"_s);
    QCOMPARE(view.unreadBadge()->text(), u"0"_s);
    QCOMPARE(view.unreadBadge()->color().current(), Theme::textMuted.current());
    QVERIFY(!view.markAllButton()->isVisible());
    QCOMPARE(view.readBadge()->text(), u"0"_s);
    QCOMPARE(view.readBadge()->color().current(), Theme::lagoon.current());
    QVERIFY(view.readPanel()->isVisible());
}

void TestNotificationCenter::panelsAndActions()
{
    add(u"memo-target"_s, u"<b>x</b>"_s, 1, false, u"본문"_s);
    auto second = add(u"punch-reminder"_s, u"퇴근"_s, 2, false, QString());
    for (int i = 0; i < 45; ++i)
        add(u"memo-target"_s, u"읽음 %1"_s.arg(i), 10 + i, true);
    QVERIFY(m_state->recordContext()->save());

    NotificationCenterView view(*m_state, *m_state->recordContext());
    view.resize(800, 900);
    view.show();
    QCOMPARE(view.unreadBadge()->text(), u"2"_s);
    QCOMPARE(view.unreadBadge()->color().current(), Theme::danger.current());
    QCOMPARE(view.readBadge()->text(), u"45"_s);
    QCOMPARE(view.readBadge()->color().current(), Theme::lagoon.current());
    QCOMPARE(view.unreadRows().size(), 2);
    QCOMPARE(view.readRows().size(), NotificationCenterView::readRowLimit);
    for (int i = 0; i < view.readRows().size(); ++i)
        QCOMPARE(view.readRows().at(i)->titleLabel()->text(), u"읽음 %1"_s.arg(i)); // newest first
    // Plain text, the body only when there is one, both buttons only while unread.
    NotificationRow* first = view.unreadRows().first();
    QCOMPARE(first->titleLabel()->text(), u"<b>x</b>"_s);
    QCOMPARE(first->titleLabel()->textFormat(), Qt::PlainText);
    QVERIFY(first->bodyLabel());
    QVERIFY(!view.unreadRows().at(1)->bodyLabel());
    QVERIFY(first->markReadButton());
    QVERIFY(!view.readRows().first()->markReadButton());
    QCOMPARE(NotificationRow::timeText(start.addSecs(-60)), u"12-15 09:59"_s);

    // Mark read moves a row to the top of the read panel.
    view.unreadRows().at(1)->markReadButton()->click();
    QTRY_COMPARE(view.unreadRows().size(), 1);
    QCOMPARE(view.readBadge()->text(), u"46"_s);
    QCOMPARE(view.readRows().first()->notificationId(), second->id());

    // Deleting an unread row lowers the count, without marking it read.
    view.unreadRows().first()->deleteButton()->click();
    QTRY_COMPARE(view.unreadBadge()->text(), u"0"_s);
    QCOMPARE(view.readBadge()->text(), u"46"_s);
    QCOMPARE(count(m_path, u"AppNotificationModel"_s), u"46"_s);

    // "모두 읽음" writes one readAt for all.
    add(u"x"_s, u"a"_s, 0, false);
    add(u"x"_s, u"b"_s, 0, false);
    QVERIFY(m_state->recordContext()->save());
    QTRY_COMPARE(view.unreadRows().size(), 2);
    QVERIFY(view.markAllButton()->isVisibleTo(&view));
    m_clock->advance(1234);
    view.markAllButton()->click();
    QTRY_COMPARE(view.unreadRows().size(), 0);
    QCOMPARE(SqliteShell::query(m_path, u"SELECT count(DISTINCT readAt) FROM AppNotificationModel "
                                        "WHERE title IN ('a', 'b')"_s),
             u"1"_s);
    QVERIFY(!view.markAllButton()->isVisibleTo(&view));

    // The toggle removes the read panel.
    view.showReadToggle()->setChecked(false);
    QVERIFY(!view.readPanel()->isVisible());
    view.showReadToggle()->setChecked(true);
    QVERIFY(view.readPanel()->isVisible());
}

void TestNotificationCenter::icons_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("icon");
    QTest::newRow("memo") << u"memo-target"_s << u"note.text.badge.plus"_s;
    QTest::newRow("punch") << u"punch-reminder"_s << u"clock.badge.exclamationmark"_s;
    QTest::newRow("other") << u"Memo-Target"_s << u"bell"_s;
}

void TestNotificationCenter::icons()
{
    QFETCH(QString, kind);
    QFETCH(QString, icon);
    QCOMPARE(NotificationRow::icon(kind), icon);
}

QTEST_MAIN(TestNotificationCenter)
#include "test_notification_center.moc"
