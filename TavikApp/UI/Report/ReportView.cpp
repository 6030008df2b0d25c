#include "ReportView.h"

#include "ReportTextView.h"
#include "TavikApp/Services/Ai/AIService.h"
#include "TavikApp/State/AIAutomationController.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/State/DailyReportController.h"
#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikEmptyState.h"
#include "TavikApp/UI/Components/TavikHeroBanner.h"
#include "TavikApp/UI/Components/TavikInsetSurface.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPanel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/TavikScrollingScreen.h"
#include "TavikApp/UI/Components/TavikSpinner.h"
#include "TavikApp/UI/Components/TavikSymbolView.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Manual/ManualRows.h"
#include "TavikApp/Utils/Scheduler.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr qreal smallSpinner = 14;
constexpr qreal largeSpinner = 28;
constexpr int busyMinimumHeight = 200;

QWidget* column(qreal spacing, QVBoxLayout** layout)
{
    auto* w = new QWidget;
    *layout = new QVBoxLayout(w);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(int(spacing));
    return w;
}

// The generate button, with room for the small spinner before "생성 중…".
class GenerateButton : public TavikPillButton
{
public:
    GenerateButton() : TavikPillButton(u"지금 생성"_s, Theme::Tone::primary) {}
    bool busy = false;

    QSize sizeHint() const override
    {
        QSize size = TavikPillButton::sizeHint();
        if (busy)
            size.rwidth() += int(2 * (smallSpinner + Theme::Space::sm));
        return size;
    }
};

} // namespace

QString ReportView::title()
{
    return u"오늘 보고"_s;
}

QString ReportView::autoReportText(const QDateTime& moment, const QLocale& locale)
{
    QString date = locale.dateFormat(QLocale::ShortFormat);
    if (!date.contains(u"yyyy"_s))
        date.replace(u"yy"_s, u"yyyy"_s);
    QString time = locale.timeFormat(QLocale::ShortFormat);
    if (!time.contains(u's'))
        time.replace(u"mm"_s, u"mm:ss"_s);
    return u"최근 자동 생성: "_s + locale.toString(moment.toLocalTime(), date + u' ' + time);
}

ReportView::ReportView(AppState& state, QWidget* parent)
    : TavikWallpaper(Density::standard, parent)
    , m_state(state)
    , m_scroll(new QScrollArea)
{
    setObjectName(u"ReportView"_s);
    setWindowTitle(title());

    m_hero = new TavikHeroBanner(
        u"오늘 업무 보고"_s, u"Chrome 활동, 회의, 코멘트, 채팅, 이메일, Jira를 모아 한국어 보고문으로 정리해드려요."_s,
        TavikHeroBanner::Mascot::peek, TavikIllustration::storybook);

    // Controls: generate, copy, and the badge when the AI is not configured.
    auto* controls = new QWidget;
    auto* row = new QHBoxLayout(controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(Theme::Layout::rowSpacing));
    auto* generate = new GenerateButton;
    m_generate = generate;
    m_generate->setSystemImage(u"sparkles"_s);
    m_buttonSpinner = new TavikSpinner(smallSpinner, m_generate);
    m_buttonSpinner->hide();
    m_copy = new TavikPillButton(u"복사"_s, Theme::Tone::secondary);
    m_copy->setSystemImage(u"doc.on.doc"_s);
    m_badge = tavikBadge(u"AI 엔진 필요"_s, Theme::warning);
    row->addWidget(m_generate);
    row->addWidget(m_copy);
    row->addStretch(1);
    row->addWidget(m_badge);
    connect(m_generate, &QPushButton::clicked, this, &ReportView::generate);
    connect(m_copy, &QPushButton::clicked, this, &ReportView::copy);

    // Schedule hint.
    QVBoxLayout* hintColumn = nullptr;
    QWidget* hint = column(Theme::Space::sm, &hintColumn);
    auto* labelRow = new QHBoxLayout;
    labelRow->setSpacing(int(Theme::Space::sm));
    labelRow->addWidget(new TavikSymbolView(u"calendar.badge.clock"_s, Theme::body().pixelSize(), Theme::text));
    labelRow->addWidget(new TavikLabel(u"설정한 요일과 시간에 자동 생성"_s, Theme::body(), Theme::text));
    labelRow->addStretch(1);
    hintColumn->addLayout(labelRow);
    hintColumn->addWidget(ManualRows::wrapping(new TavikLabel(
        u"앱이 켜져 있고 AI 엔진이 동작 가능한 상태일 때 자동으로 오늘 보고를 만듭니다. 일정은 설정 → 보고에서 바꿀 수 있습니다."_s,
        Theme::caption(), Theme::textMuted)));
    m_autoReport = new TavikLabel(QString(), Theme::caption(), Theme::success);
    hintColumn->addWidget(m_autoReport);

    // Result: busy, the report, or the empty state.
    QVBoxLayout* resultColumn = nullptr;
    QWidget* result = column(Theme::Layout::rowSpacing, &resultColumn);
    QVBoxLayout* busyColumn = nullptr;
    m_busy = column(Theme::Layout::rowSpacing, &busyColumn);
    m_busy->setMinimumHeight(busyMinimumHeight);
    m_busySpinner = new TavikSpinner(largeSpinner);
    busyColumn->addStretch(1);
    busyColumn->addWidget(m_busySpinner, 0, Qt::AlignHCenter);
    busyColumn->addWidget(new TavikLabel(u"AI가 오늘 활동을 분석하는 중…"_s, Theme::caption(), Theme::textMuted), 0,
                          Qt::AlignHCenter);
    busyColumn->addStretch(1);
    m_failure = ManualRows::wrapping(new TavikLabel(QString(), Theme::caption(), Theme::textMuted));
    m_failure->setObjectName(u"failure"_s);
    m_report = new ReportTextView;
    m_reportSurface = tavikInsetSurface(m_report);
    m_empty = new TavikEmptyState(
        u"아직 보고가 없어요. 위에서 ‘지금 생성’을 눌러 만들거나 설정한 자동 생성 일정을 기다려보세요."_s,
        {.sleeping = true, .illustration = TavikIllustration::hammock});
    resultColumn->addWidget(m_busy);
    resultColumn->addWidget(m_failure);
    resultColumn->addWidget(m_reportSurface);
    resultColumn->addWidget(m_empty);

    QVBoxLayout* stack =
        tavikSectionStack({m_hero, new TavikPanel(u"생성"_s, u"doc.text.magnifyingglass"_s, nullptr, controls),
                           new TavikPanel(u"자동 일정"_s, u"clock.badge.checkmark.fill"_s, nullptr, hint),
                           new TavikPanel(u"결과"_s, u"text.alignleft"_s, nullptr, result)});

    tavikScrollingScreen(this, m_scroll, stack, Theme::Layout::roomyScreenPadding);

    connect(&m_state.automation(), &AIAutomationController::isAIBusyChanged, this, &ReportView::refresh);
    connect(&m_state.report(), &DailyReportController::lastSummaryMarkdownChanged, this, &ReportView::refresh);
    connect(&m_state.report(), &DailyReportController::lastSummaryFailureChanged, this, &ReportView::refresh);
    connect(&m_state.report(), &DailyReportController::lastAutoReportAtChanged, this, &ReportView::refresh);
    refresh();
}

void ReportView::showEvent(QShowEvent* event)
{
    TavikWallpaper::showEvent(event);
    refresh();
}

void ReportView::refresh()
{
    const bool busy = m_state.automation().isAIBusy();
    const bool available = AIService::isAvailable();
    const QString markdown = m_state.report().lastSummaryMarkdown().value_or(QString());

    auto* generate = static_cast<GenerateButton*>(m_generate);
    generate->busy = busy;
    m_generate->setText(busy ? u"생성 중…"_s : u"지금 생성"_s);
    m_generate->setSystemImage(busy ? QString() : u"sparkles"_s);
    m_generate->setEnabled(available && !busy);
    m_generate->updateGeometry();
    m_buttonSpinner->move(int(TavikPillButton::horizontalPadding),
                          (m_generate->sizeHint().height() - m_buttonSpinner->height()) / 2);
    m_buttonSpinner->setVisible(busy);

    m_copy->setVisible(!markdown.isEmpty());
    m_copy->setText(m_copied ? u"복사됨"_s : u"복사"_s);
    m_copy->setSystemImage(m_copied ? u"checkmark"_s : u"doc.on.doc"_s);
    m_badge->setVisible(!available);

    const std::optional<QDateTime> autoAt = m_state.report().lastAutoReportAt();
    m_autoReport->setVisible(autoAt.has_value());
    m_autoReport->setText(autoAt ? autoReportText(*autoAt) : QString());

    const bool showBusy = busy && markdown.isEmpty();
    const bool showReport = !markdown.isEmpty();
    m_busy->setVisible(showBusy);
    const std::optional<QString> failure = m_state.report().lastSummaryFailure();
    m_failure->setVisible(showReport && failure.has_value());
    m_failure->setText(failure.value_or(QString()));
    m_reportSurface->setVisible(showReport);
    if (showReport && m_report->report() != markdown)
        m_report->setReport(markdown);
    m_empty->setVisible(!showBusy && !showReport);
}

void ReportView::generate()
{
    // The outcome shows through the central state's published values.
    m_state.report().generateDailySummary();
}

void ReportView::copy()
{
    const QString markdown = m_state.report().lastSummaryMarkdown().value_or(QString());
    if (markdown.isEmpty())
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(markdown);
    m_copied = true;
    refresh();
    // Each press resets on its own, 1.5 s later; none cancels another.
    Scheduler::instance().singleShot(u"ReportView.copied"_s, 1500ms, this, [this] {
        m_copied = false;
        refresh();
    });
}
