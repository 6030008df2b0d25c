#include "support/TempHome.h"

#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Dashboard/TodayPageRow.h"
#include "TavikApp/Utils/OutsideText.h"

#include <QImage>
#include <QLabel>
#include <QTest>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace {

// What a tool tip shows: Qt's tool tip reads a text that looks like markup
// as rich text, and any other as it is.
QString shownToolTip(const QString& tip)
{
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

QImage rendered(QLabel& label)
{
    label.resize(320, 40);
    QImage image(label.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    label.render(&image, {}, {}, QWidget::DrawChildren); // the text alone
    return image;
}

} // namespace

class TestOutsideText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void shown_data();
    void shown();
    void labelsShowTheTextInItsOwnOrder();
    void toolTipsArePlain_data();
    void toolTipsArePlain();

private:
    std::unique_ptr<TempHome> m_home;
};

void TestOutsideText::initTestCase()
{
    m_home = std::make_unique<TempHome>();
}

void TestOutsideText::shown_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("a file name reversed by an override") << u"invoice\u202Efdp.sh"_s << u"invoicefdp.sh"_s;
    QTest::newRow("every embedding and override") << u"a\u202Ab\u202Bc\u202Cd\u202De\u202Ef"_s << u"abcdef"_s;
    QTest::newRow("every isolate") << u"\u2066a\u2069 \u2067b\u2069 \u2068c\u2069"_s << u"a b c"_s;
    QTest::newRow("right-to-left text and marks stay") << u"שלום \u200Fعالم\u200E 3"_s << u"שלום \u200Fعالم\u200E 3"_s;
    QTest::newRow("plain text stays") << u"회의록 · report.pdf"_s << u"회의록 · report.pdf"_s;
}

void TestOutsideText::shown()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(OutsideText::shown(text), shown);
    if (text == shown) // not copied
        QCOMPARE(OutsideText::shown(text).constData(), text.constData());
}

void TestOutsideText::labelsShowTheTextInItsOwnOrder()
{
    const QString spoofed = u"invoice\u202Efdp.sh"_s;
    TavikLabel label(spoofed, Theme::body(), Theme::text);
    TavikLabel plain(u"invoicefdp.sh"_s, Theme::body(), Theme::text);
    QCOMPARE(label.text(), u"invoicefdp.sh"_s);
    QCOMPARE(rendered(label), rendered(plain));
    // The layout would follow the control: a label that keeps it reads "…hs.pdf".
    TavikLabel later({}, Theme::body(), Theme::text);
    later.setText(spoofed);
    QCOMPARE(rendered(later), rendered(plain));
    QLabel raw(spoofed);
    raw.setFont(Theme::body());
    raw.setPalette(plain.palette());
    QVERIFY(rendered(raw) != rendered(plain));
}

void TestOutsideText::toolTipsArePlain_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("an image") << u"data:text/html,<img src=\"file:///etc/hostname\">x"_s;
    QTest::newRow("bold and a link") << u"https://a.example/?q=<b>bold</b><a href=\"https://b.example\">b</a>"_s;
    QTest::newRow("an escape read as markup") << u"https://a.example/?q=a&lt;b&amp;c"_s;
    QTest::newRow("a file name reversed by an override") << u"https://a.example/invoice\u202Efdp.sh"_s;
}

void TestOutsideText::toolTipsArePlain()
{
    QFETCH(QString, url);
    const TodayPageRow row({.url = url, .title = u"<b>page</b>\u202Egnp.exe"_s, .seconds = 60});
    QCOMPARE(shownToolTip(row.titleLabel()->toolTip()), OutsideText::shown(url));
    QCOMPARE(row.titleLabel()->text(), u"<b>page</b>gnp.exe"_s);
    QCOMPARE(row.titleLabel()->textFormat(), Qt::PlainText);
}

QTEST_MAIN(TestOutsideText)
#include "test_outside_text.moc"
