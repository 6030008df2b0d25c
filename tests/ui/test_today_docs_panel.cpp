// The documents panel of the dashboard over a real store file: the time and
// count badges, the cap of twelve rows, the empty state, and rows kept
// across a refresh.
#include "TodayPanelBench.h"

#include "TavikApp/Models/GoogleDocActivityModel.h"
#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikEmptyState.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Dashboard/GwsDocRow.h"
#include "TavikApp/UI/Dashboard/TodayDocsPanel.h"
#include "TavikAppCore/Services/ReportBuilder.h"

#include <QPointer>

using namespace TodayTest;

namespace {

struct DocsBench : TodayPanelBench
{
    TodayDocsPanel* docs = nullptr;
    DocsBench()
    {
        open();
        docs = panel<TodayDocsPanel>(TodayView::Slot::documents);
    }
    std::shared_ptr<GoogleDocActivityModel> doc(const QString& docId, double seconds,
                                                const QDateTime& lastActive = at(14, 11))
    {
        auto d = GoogleDocActivityModel::make(docId, u"word"_s, u"문서 "_s + docId, std::nullopt, false, seconds,
                                              lastActive.addSecs(-600), lastActive);
        context.insert(d);
        return d;
    }
    QStringList rowTitles() const
    {
        QStringList out;
        for (GwsDocRow* row : docs->rows())
            out.append(row->titleLabel()->text());
        return out;
    }
};

int shown(const QList<GwsDocRow*>& rows)
{
    return int(std::count_if(rows.cbegin(), rows.cend(), [](GwsDocRow* row) { return !row->isHidden(); }));
}

} // namespace

class TestTodayDocsPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void noDocument();
    void timeBadge_data();
    void timeBadge();
    void fifteenDocuments();
    void rowsKeptAcrossRefresh();
};

void TestTodayDocsPanel::noDocument()
{
    DocsBench b;
    b.doc(u"old"_s, 900, at(13, 10)); // another work day
    b.commit();
    QVERIFY(b.docs);
    QCOMPARE(b.view->panel(TodayView::Slot::documents)->titleLabel()->text(), u"오늘 작업한 문서"_s);
    QVERIFY(!b.docs->emptyState()->isHidden());
    QCOMPARE(b.docs->emptyState()->messageLabel()->text(), TodayDocsPanel::emptyText);
    QVERIFY(b.docs->emptyState()->picture()); // the sleeping mascot
    QCOMPARE(b.docs->countBadge()->text(), u"0건"_s);
    QVERIFY(b.docs->totalBadge()->isHidden());
    QVERIFY(b.docs->rows().isEmpty());
    QCOMPARE(b.view->panel(TodayView::Slot::documents)->accessory()->findChildren<TavikBadge*>().size(), 2);
}

void TestTodayDocsPanel::timeBadge_data()
{
    QTest::addColumn<double>("own");
    QTest::addColumn<double>("browsed");
    QTest::addColumn<QString>("badge"); // empty: none
    QTest::newRow("59 s") << 59.0 << 0.0 << QString();
    QTest::newRow("60 s") << 60.0 << 0.0 << u"1m"_s;
    QTest::newRow("30 s own + 30 s browsed") << 30.0 << 30.0 << u"1m"_s;
    QTest::newRow("29 s own + 30 s browsed") << 29.0 << 30.0 << QString();
}

void TestTodayDocsPanel::timeBadge()
{
    QFETCH(double, own);
    QFETCH(double, browsed);
    QFETCH(QString, badge);
    DocsBench b;
    b.doc(u"d1"_s, own);
    if (browsed > 0)
        b.session(at(14, 10), browsed, std::nullopt, u"문서"_s, u"https://docs.google.com/document/d/d1/edit"_s,
                  u"docs.google.com"_s);
    b.commit();
    QCOMPARE(b.docs->totalBadge()->isHidden(), badge.isEmpty());
    if (!badge.isEmpty())
        QCOMPARE(b.docs->totalBadge()->text(), badge);
    QCOMPARE(b.docs->countBadge()->text(), u"1건"_s);
    QVERIFY(b.docs->emptyState()->isHidden());
    QCOMPARE(b.docs->rows().size(), 1);
    // The row shows the same sum as the badge.
    QCOMPARE(b.docs->rows().first()->timeText()->text(), u"· "_s + ReportBuilder::format(own + browsed));
}

void TestTodayDocsPanel::fifteenDocuments()
{
    DocsBench b;
    QStringList expected;
    for (int i = 0; i < 15; ++i) {
        // Minutes 15 down to 1: the store order is the reverse of the shown one.
        const int minutes = i + 1;
        b.doc(u"d%1"_s.arg(minutes, 2, 10, QChar(u'0')), minutes * 60.0);
    }
    for (int minutes = 15; minutes > 3; --minutes)
        expected.append(u"문서 d%1"_s.arg(minutes, 2, 10, QChar(u'0')));
    b.commit();
    QCOMPARE(b.docs->countBadge()->text(), u"15건"_s);
    QCOMPARE(b.docs->totalBadge()->text(), u"2h 0m"_s); // 1+2+...+15 minutes, all fifteen
    QCOMPARE(b.rowTitles(), expected);
    QCOMPARE(b.docs->findChildren<GwsDocRow*>().size(), 12); // none built beyond the cap
}

void TestTodayDocsPanel::rowsKeptAcrossRefresh()
{
    DocsBench b;
    for (int i = 1; i <= 12; ++i)
        b.doc(u"d%1"_s.arg(i, 2, 10, QChar(u'0')), i * 60.0);
    auto second = b.doc(u"z"_s, 30 * 60.0); // first row
    b.commit();
    QCOMPARE(b.docs->rows().size(), 12);
    QPointer<GwsDocRow> top = b.docs->rows().first();
    QPointer<GwsDocRow> last = b.docs->rows().last();
    QCOMPARE(top->titleLabel()->text(), u"문서 z"_s);
    QCOMPARE(last->titleLabel()->text(), u"문서 d02"_s);

    // The same document with more time: the same widget, updated in place.
    second->setActiveSeconds(40 * 60.0);
    b.commit();
    QCOMPARE(b.docs->rows().first(), top.data());
    QCOMPARE(top->timeText()->text(), u"· 40m"_s);
    QCOMPARE(b.docs->totalBadge()->text(), u"1h 58m"_s);

    // A newcomer in front pushes the last one out: its row goes, the others stay.
    b.doc(u"new"_s, 50 * 60.0);
    b.commit();
    QCOMPARE(b.docs->rows().size(), 12);
    QCOMPARE(b.docs->rows().at(1), top.data());
    QVERIFY(!b.docs->rows().contains(last.data()));
    QVERIFY(!last || last->isHidden()); // deleted once the event loop is back
    QCOMPARE(shown(b.docs->findChildren<GwsDocRow*>()), 12);
}

QTEST_MAIN(TestTodayDocsPanel)
#include "test_today_docs_panel.moc"
