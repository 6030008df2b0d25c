// The manual: its panels in order with their rows, every text against the
// fixture, the footnote's code span, the width cap, wrapping at 400, the
// step numbers on their titles' baselines, and no interaction.
#include "TestConfig.h"
#include "support/PlatformTexts.h"

#include "TavikApp/UI/Components/TavikHeroBanner.h"
#include "TavikApp/UI/Components/TavikIcon.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPanel.h"
#include "TavikApp/UI/Components/TavikScreenContent.h"
#include "TavikApp/UI/Components/ThemeController.h"
#include "TavikApp/UI/Manual/ManualView.h"

#include <QAbstractButton>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace {

QStringList fixtureTexts()
{
    QFile file(QStringLiteral(TAVIK_TEST_DATA_DIR "/manual-texts.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (!line.isEmpty() && !line.startsWith(u'#'))
            out.append(line);
    }
    return out;
}

int count(const QWidget* panel, const QString& kind)
{
    return int(panel->findChildren<QWidget*>(kind).size());
}

// Lays the view out at `width` and runs the pending layout requests.
void layOut(ManualView& view, int width)
{
    view.resize(width, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCoreApplication::processEvents();
}

} // namespace

class TestManualView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ThemeController::shared().setThemeMode(u"light"_s); }
    void panelsAndRows();
    void textsEqualTheFixture();
    void footnoteShowsTheCommandAsCode();
    void columnIsCapped();
    void narrowShowsEveryLine();
    void stepNumbersOnTheTitleBaseline();
    void nothingTakesInput();
};

void TestManualView::panelsAndRows()
{
    ManualView view;
    QCOMPARE(view.windowTitle(), u"도움말"_s);
    QCOMPARE(view.density(), TavikWallpaper::Density::quiet);
    QCOMPARE(view.hero()->titleLabel()->text(), u"도움말"_s);
    struct Expected
    {
        QString title;
        QString symbol;
        QList<std::pair<QString, int>> rows;
    };
    const QList<Expected> expected{
        {u"운영 원칙"_s, u"lock.shield.fill"_s, {{u"bullet"_s, 6}}},
        {u"처음 시작하기"_s, u"play.fill"_s, {{u"step"_s, 5}}},
        {u"사이드바 메뉴"_s, u"list.bullet.indent"_s, {{u"menu"_s, 9}}},
        {u"AI로 할 일 추가"_s, u"sparkles"_s, {{u"bullet"_s, 4}}},
        {u"자동 동작"_s, u"sparkles"_s, {{u"timing"_s, 8}}},
        {u"활성 태스크 타이머"_s, u"play.circle.fill"_s, {{u"bullet"_s, 4}}},
        {u"회의 녹음 · 전사 · 회의록"_s, u"mic.circle.fill"_s, {{u"bullet"_s, 8}, {u"bulletList"_s, 2}}},
        {u"이메일·채팅 자동 할 일 추출"_s, u"envelope.badge"_s, {{u"bullet"_s, 5}}},
        {u"Google Workspace"_s, u"calendar.badge.clock"_s, {{u"bullet"_s, 4}}},
        {u"필요한 권한"_s, u"checkmark.shield.fill"_s, {{u"permission"_s, 3}, {u"footnote"_s, 1}}},
        {u"단축키"_s, u"command"_s, {{u"shortcut"_s, 5}}},
        {u"업데이트"_s, u"arrow.up.circle.fill"_s, {{u"bullet"_s, 4}}},
        {u"자주 묻는 문제"_s, u"questionmark.circle.fill"_s, {{u"question"_s, 6}}},
    };
    const QList<TavikPanel*> panels = view.panels();
    QCOMPARE(panels.size(), expected.size());
    int previousBottom = view.hero()->y();
    layOut(view, 900);
    QCOMPARE(panels.first()->y() - (view.hero()->y() + view.hero()->height()), 16);
    for (int i = 0; i < panels.size(); ++i) {
        QCOMPARE(panels[i]->titleLabel()->text(), expected[i].title);
        QCOMPARE(panels[i]->icon()->systemImage(), expected[i].symbol);
        for (const auto& [kind, n] : expected[i].rows)
            QCOMPARE(count(panels[i], kind), n);
        QVERIFY(panels[i]->y() > previousBottom); // in order, down the page
        previousBottom = panels[i]->y();
    }
    // A bullet list names each row by its title: no two alike.
    for (const QWidget* list : view.findChildren<QWidget*>(u"bulletList"_s)) {
        QSet<QString> titles;
        for (const QWidget* row : list->findChildren<QWidget*>(u"bullet"_s))
            titles.insert(row->findChildren<TavikLabel*>().first()->text());
        QCOMPARE(titles.size(), qsizetype(list->findChildren<QWidget*>(u"bullet"_s).size()));
    }
}

void TestManualView::textsEqualTheFixture()
{
    ManualView view;
    QStringList shown;
    for (const QLabel* label : view.findChildren<QLabel*>())
        shown.append(label->text());
    const QStringList expected = fixtureTexts();
    QVERIFY(!expected.isEmpty());
    for (qsizetype i = 0; i < qMin(shown.size(), expected.size()); ++i)
        QCOMPARE(shown[i], expected[i]);
    QCOMPARE(shown.size(), expected.size());
    QCOMPARE(PlatformTexts::foreignTexts(&view), QStringList());
}

void TestManualView::footnoteShowsTheCommandAsCode()
{
    ManualView view;
    QLabel* footnote = view.footnote();
    QCOMPARE(footnote->textFormat(), Qt::MarkdownText);
    QTextDocument doc;
    doc.setMarkdown(footnote->text());
    QVERIFY(!doc.toPlainText().contains(u'`'));
    bool monospaced = false;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.text().contains(u"systemctl"_s))
                monospaced = f.charFormat().fontFixedPitch();
        }
    }
    QVERIFY(monospaced);
}

void TestManualView::columnIsCapped()
{
    ManualView view;
    layOut(view, 1600);
    QCOMPARE(view.content()->contentRect().width(), 920);
    for (const TavikPanel* panel : view.panels())
        QVERIFY(panel->width() <= 920);
    layOut(view, 700);
    QVERIFY(view.content()->contentRect().width() < 700);
}

void TestManualView::narrowShowsEveryLine()
{
    ManualView view;
    layOut(view, 400);
    QCOMPARE(view.scrollArea()->horizontalScrollBar()->maximum(), 0);
    int wrapped = 0;
    for (const QLabel* label : view.findChildren<QLabel*>()) {
        if (!label->wordWrap())
            continue;
        const int needed = label->heightForWidth(label->width());
        QVERIFY2(label->height() >= needed, qPrintable(label->text()));
        QVERIFY2(label->geometry().right() <= label->parentWidget()->rect().right() + 1, qPrintable(label->text()));
        const QFontMetrics fm(label->font());
        if (needed > 2 * fm.height())
            ++wrapped;
    }
    QVERIFY(wrapped > 10); // the texts really do wrap at this width
}

void TestManualView::stepNumbersOnTheTitleBaseline()
{
    ManualView view;
    layOut(view, 700);
    const TavikPanel* quickStart = view.panels().at(1);
    const QList<QWidget*> steps = quickStart->findChildren<QWidget*>(u"step"_s);
    QCOMPARE(steps.size(), 5);
    for (int i = 0; i < steps.size(); ++i) {
        auto* number = steps[i]->findChild<TavikLabel*>(u"stepNumber"_s);
        QCOMPARE(number->text(), QString::number(i + 1));
        QCOMPARE(number->size(), QSize(28, 28));
        QCOMPARE(number->alignment(), Qt::AlignCenter);
        const QList<TavikLabel*> labels = steps[i]->findChildren<TavikLabel*>();
        const TavikLabel* title = labels.at(1);
        const QFontMetricsF nf(number->font());
        const qreal numberBaseline = number->mapTo(steps[i], QPoint()).y() + (28 - nf.height()) / 2 + nf.ascent();
        const qreal titleBaseline = title->mapTo(steps[i], QPoint()).y() + QFontMetricsF(title->font()).ascent();
        QVERIFY2(qAbs(numberBaseline - titleBaseline) <= 1,
                 qPrintable(u"%1 vs %2"_s.arg(numberBaseline).arg(titleBaseline)));
    }
}

void TestManualView::nothingTakesInput()
{
    ManualView view;
    QVERIFY(view.findChildren<QAbstractButton*>().isEmpty());
    for (const QLabel* label : view.findChildren<QLabel*>()) {
        const Qt::TextInteractionFlags flags = label->textInteractionFlags();
        QVERIFY2(!(flags
                   & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByMouse
                      | Qt::LinksAccessibleByKeyboard)),
                 qPrintable(label->text()));
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    }
}

QTEST_MAIN(TestManualView)
#include "test_manual_view.moc"
