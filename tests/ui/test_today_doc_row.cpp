// The document row: kind to icon and label, the tint bands, and the address
// its button hands to the desktop's opener (caught by URL handlers).
#include "support/OpenedUrls.h"
#include "support/TempHome.h"

#include "TavikApp/Models/GoogleDocActivityModel.h"
#include "TavikApp/UI/Components/TavikIconButton.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikSymbolView.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Dashboard/GwsDocRow.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

std::shared_ptr<GoogleDocActivityModel> doc(const QString& kind, std::optional<QString> url = {},
                                            const QString& docId = u"abc123"_s, bool edited = false)
{
    const QDateTime at = QDateTime::currentDateTimeUtc();
    return GoogleDocActivityModel::make(docId, kind, u"<b>x</b>"_s, std::move(url), edited, 0, at, at);
}

} // namespace

class TestTodayDocRow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void kinds_data();
    void kinds();
    void tint_data();
    void tint();
    void resolvedUrl_data();
    void resolvedUrl();
    void officeFiles();
    void opens();
};

void TestTodayDocRow::kinds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("label");
    QTest::newRow("sheet") << u"sheet"_s << u"tablecells"_s << u"Sheet"_s;
    QTest::newRow("slide") << u"slide"_s << u"rectangle.on.rectangle"_s << u"Slide"_s;
    QTest::newRow("form") << u"form"_s << u"list.bullet.rectangle"_s << u"Form"_s;
    QTest::newRow("word") << u"word"_s << u"doc.text"_s << u"Word"_s;
    QTest::newRow("excel") << u"excel"_s << u"tablecells"_s << u"Excel"_s;
    QTest::newRow("ppt") << u"ppt"_s << u"rectangle.on.rectangle"_s << u"PowerPoint"_s;
    QTest::newRow("Sheet, capital") << u"Sheet"_s << u"doc.text"_s << u"Doc"_s;
    QTest::newRow("doc") << u"doc"_s << u"doc.text"_s << u"Doc"_s;
}

void TestTodayDocRow::kinds()
{
    QFETCH(QString, kind);
    GwsDocRow row(doc(kind), 0);
    QTEST(row.iconView()->name(), "icon");
    QTEST(row.kindText()->text(), "label");
    QCOMPARE(row.timeText()->text(), u"· 0m"_s);
    QCOMPARE(row.editText()->text(), u"· 열람"_s);
    // Shown text is plain.
    QCOMPARE(row.titleLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(row.titleLabel()->text(), u"<b>x</b>"_s);
}

void TestTodayDocRow::tint_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("band");
    QTest::newRow("299") << 299.0 << u"muted"_s;
    QTest::newRow("300") << 300.0 << u"link"_s;
    QTest::newRow("1499") << 1499.0 << u"link"_s;
    QTest::newRow("1500") << 1500.0 << u"success"_s;
}

void TestTodayDocRow::tint()
{
    QFETCH(double, seconds);
    QFETCH(QString, band);
    const AdaptiveColor expected = band == u"muted" ? Theme::textMuted : band == u"link" ? Theme::link : Theme::success;
    QCOMPARE(GwsDocRow::intensityColor(seconds), expected);
    GwsDocRow row(doc(u"sheet"_s, {}, u"a"_s, true), seconds);
    QCOMPARE(row.iconView()->color(), expected);
    QCOMPARE(row.editText()->text(), u"· 편집"_s);
}

void TestTodayDocRow::resolvedUrl_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<std::optional<QString>>("url");
    QTest::addColumn<QString>("docId");
    QTest::addColumn<QString>("expected"); // empty: none
    const std::optional<QString> none;
    QTest::newRow("stored web URL wins") << u"sheet"_s << std::optional(u"https://example.com/x?y=1"_s) << u"a"_s
                                         << u"https://example.com/x?y=1"_s;
    QTest::newRow("sheet rebuilt") << u"sheet"_s << none << u"a1"_s
                                   << u"https://docs.google.com/spreadsheets/d/a1/edit"_s;
    QTest::newRow("slide rebuilt") << u"slide"_s << none << u"a1"_s
                                   << u"https://docs.google.com/presentation/d/a1/edit"_s;
    QTest::newRow("form rebuilt") << u"form"_s << none << u"a1"_s << u"https://docs.google.com/forms/d/a1/edit"_s;
    QTest::newRow("Sheet rebuilt as document")
        << u"Sheet"_s << none << u"a1"_s << u"https://docs.google.com/document/d/a1/edit"_s;
    QTest::newRow("\"abc\" refused") << u"doc"_s << std::optional(u"abc"_s) << u"a1"_s
                                     << u"https://docs.google.com/document/d/a1/edit"_s;
    QTest::newRow("javascript: refused") << u"sheet"_s << std::optional(u"javascript:alert(1)"_s) << u"a1"_s
                                         << u"https://docs.google.com/spreadsheets/d/a1/edit"_s;
    QTest::newRow("file: refused") << u"form"_s << std::optional(u"file:///etc/passwd"_s) << u"a1"_s
                                   << u"https://docs.google.com/forms/d/a1/edit"_s;
    QTest::newRow("empty stored URL") << u"slide"_s << std::optional(QString()) << u"a1"_s
                                      << u"https://docs.google.com/presentation/d/a1/edit"_s;
    QTest::newRow("id is one segment") << u"doc"_s << none << u"../x/y?z#w"_s
                                       << u"https://docs.google.com/document/d/..%2Fx%2Fy%3Fz%23w/edit"_s;
    QTest::newRow("office: without URL") << u"word"_s << none << u"office:/tmp/a.docx"_s << QString();
    QTest::newRow("office: missing file")
        << u"word"_s << std::optional(u"/nonexistent/a.docx"_s) << u"office:/nonexistent/a.docx"_s << QString();
}

void TestTodayDocRow::resolvedUrl()
{
    QFETCH(QString, kind);
    QFETCH(std::optional<QString>, url);
    QFETCH(QString, docId);
    QFETCH(QString, expected);
    const auto d = doc(kind, url, docId);
    const auto got = GwsDocRow::resolvedUrl(*d);
    QCOMPARE(got.has_value(), !expected.isEmpty());
    if (got)
        QCOMPARE(got->toString(QUrl::FullyEncoded), expected);
    GwsDocRow row(d, 0);
    QCOMPARE(row.openButton()->isVisibleTo(&row), got.has_value());
}

void TestTodayDocRow::officeFiles()
{
    TempHome home;
    const QString dir = home.dataHome();
    QDir().mkpath(dir);
    auto write = [&](const QString& name, bool executable) {
        QFile f(dir + u'/' + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        if (executable)
            f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    };
    write(u"plan.xlsx"_s, false);
    write(u"run.docx"_s, true);
    write(u"launch.desktop"_s, false);
    write(u"script.sh"_s, false);
    QDir().mkpath(dir + u"/folder.pptx"_s);
    const QList<QPair<QString, bool>> cases{{u"plan.xlsx"_s, true},
                                            {u"run.docx"_s, false},
                                            {u"launch.desktop"_s, false},
                                            {u"script.sh"_s, false},
                                            {u"folder.pptx"_s, false}};
    for (const auto& [name, opens] : cases) {
        const QString path = dir + u'/' + name;
        const auto got = GwsDocRow::resolvedUrl(*doc(u"excel"_s, path, u"office:"_s + path));
        QVERIFY2(got.has_value() == opens, qPrintable(name));
        if (got)
            QCOMPARE(*got, QUrl::fromLocalFile(path));
    }
}

void TestTodayDocRow::opens()
{
    const OpenedUrls opened;
    GwsDocRow row(doc(u"sheet"_s), 100);
    row.openButton()->click();
    QCOMPARE(opened.urls, QList<QUrl>{QUrl(u"https://docs.google.com/spreadsheets/d/abc123/edit"_s)});
    row.setDoc(doc(u"word"_s, {}, u"office:/tmp/none.docx"_s), 0);
    QVERIFY(!row.openButton()->isVisibleTo(&row));
}

QTEST_MAIN(TestTodayDocRow)
#include "test_today_doc_row.moc"
