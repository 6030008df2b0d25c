#include "TodayDonePanel.h"

#include "TavikApp/Services/Ai/AIService.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/State/Today/TodayBrowserSummary.h"
#include "TavikApp/State/Today/TodayState.h"
#include "TavikApp/UI/Components/TavikDivider.h"
#include "TavikApp/UI/Components/TavikEmptyState.h"
#include "TavikApp/UI/Components/TavikInsetSurface.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPanel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/TavikSymbolView.h"
#include "TavikApp/UI/Components/TavikSymbols.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Dashboard/DoneGroupRow.h"
#include "TavikApp/UI/Dashboard/TodayGroupGestures.h"
#include "TavikApp/UI/Dashboard/TodayPageRow.h"
#include "TavikApp/UI/Tasks/TaskOperations.h"
#include "TavikApp/UI/Components/TavikSpinner.h"
#include "TavikAppCore/Services/ReportBuilder.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr qreal spinnerSize = 14;

QFont semiboldCaption()
{
    return Theme::font(Theme::TextStyle::caption, Theme::Design::standard, QFont::DemiBold);
}

// A symbol before a text, both in `color`.
QWidget* captionWithSymbol(const QString& symbol, const QString& text, const AdaptiveColor& color)
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(Theme::Space::xs));
    row->addWidget(new TavikSymbolView(symbol, Theme::caption().pixelSize(), color));
    row->addWidget(new TavikLabel(text, semiboldCaption(), color));
    return box;
}

} // namespace

TodayDonePanel::TodayDonePanel(TodayState& today, TavikPanel* frame)
    : m_today(today)
    , m_ops(std::make_unique<TaskOperations>(today.appState(), today.context(), today.api()))
    , m_summary(new TodayBrowserSummary(&today.appState().ai(), this))
{
    setObjectName(u"TodayDonePanel"_s);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(int(Theme::Layout::rowCardSpacing));

    // Done tasks.
    m_empty = new TavikEmptyState(emptyText, {.sleeping = true});
    stack->addWidget(m_empty);
    m_groupsLayout = new QVBoxLayout;
    m_groupsLayout->setContentsMargins(0, 0, 0, 0);
    m_groupsLayout->setSpacing(int(Theme::Layout::rowCardSpacing));
    stack->addLayout(m_groupsLayout);
    m_groups = std::make_unique<TodayKeyedRows<DoneGroupRow, QUuid>>(m_groupsLayout);

    // Visited pages.
    m_divider = new TavikDivider;
    stack->addWidget(m_divider);

    m_pagesHeader = new QWidget;
    auto* header = new QHBoxLayout(m_pagesHeader);
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(captionWithSymbol(u"safari"_s, u"들어간 페이지"_s, Theme::textMuted));
    header->addStretch(1);
    m_summaryButton = new TavikPillButton(u"AI 요약"_s, Theme::Tone::primary);
    m_summaryButton->setSystemImage(u"sparkles"_s);
    m_summaryButton->setToolTip(u"들어간 페이지 활동으로 오늘 한 일 요약"_s);
    m_summaryButton->setAutoDefault(false);
    // The spinner stands in for the label; the button keeps its width.
    m_summaryButton->setMinimumWidth(m_summaryButton->sizeHint().width());
    m_summarySpinner = new TavikSpinner(spinnerSize, m_summaryButton);
    m_summarySpinner->hide();
    header->addWidget(m_summaryButton);
    m_pagesTotal = new TavikLabel(QString(), Theme::caption(), Theme::textMuted);
    header->addWidget(m_pagesTotal);
    stack->addWidget(m_pagesHeader);
    connect(m_summaryButton, &QAbstractButton::clicked, this, &TodayDonePanel::runBrowserSummary);

    auto* boxContent = new QWidget;
    auto* boxColumn = new QVBoxLayout(boxContent);
    boxColumn->setContentsMargins(0, 0, 0, 0);
    boxColumn->setSpacing(int(Theme::Space::xs));
    auto* boxHeader = new QHBoxLayout;
    boxHeader->setContentsMargins(0, 0, 0, 0);
    boxHeader->addWidget(captionWithSymbol(u"sparkles"_s, u"AI 요약"_s, Theme::berry));
    boxHeader->addStretch(1);
    auto* hide = new QToolButton;
    hide->setAutoRaise(true);
    hide->setIcon(TavikSymbols::icon(u"xmark.circle.fill"_s, Theme::textMuted));
    hide->setToolTip(u"요약 숨기기"_s);
    hide->setAccessibleName(u"요약 숨기기"_s);
    m_hideSummary = hide;
    boxHeader->addWidget(hide);
    boxColumn->addLayout(boxHeader);
    m_summaryText = new TavikLabel(QString(), Theme::body(), Theme::text);
    m_summaryText->setWordWrap(true);
    m_summaryText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    boxColumn->addWidget(m_summaryText);
    m_summaryBox = tavikInsetSurface(boxContent, Theme::Space::lg, Theme::berry.opacity(0.08));
    stack->addWidget(m_summaryBox);
    connect(hide, &QAbstractButton::clicked, m_summary, &TodayBrowserSummary::clear);

    m_error = new TavikLabel(QString(), Theme::caption(), Theme::danger);
    m_error->setWordWrap(true);
    stack->addWidget(m_error);

    m_pagesLayout = new QVBoxLayout;
    m_pagesLayout->setContentsMargins(0, 0, 0, 0);
    m_pagesLayout->setSpacing(int(Theme::Layout::rowCardSpacing));
    stack->addLayout(m_pagesLayout);
    m_pages = std::make_unique<TodayKeyedRows<TodayPageRow, QString>>(m_pagesLayout);

    if (frame)
        frame->content()->layout()->addWidget(this);
    connect(&today, &TodayState::snapshotChanged, this, &TodayDonePanel::refresh);
    connect(m_summary, &TodayBrowserSummary::changed, this, &TodayDonePanel::refreshSummary);
    refresh();
}

TodayDonePanel::~TodayDonePanel()
{
    m_groups->clear(); // before the operations they use
}

const QList<DoneGroupRow*>& TodayDonePanel::groupRows() const
{
    return m_groups->rows();
}

const QList<TodayPageRow*>& TodayDonePanel::pageRows() const
{
    return m_pages->rows();
}

void TodayDonePanel::runBrowserSummary()
{
    // Runs to its end whatever becomes of the panel; the summary object
    // checks that it still exists after the wait.
    m_summary->run(m_today.snapshot().browserSummaryPayload);
}

void TodayDonePanel::refresh()
{
    refreshGroups();
    refreshPages();
    refreshSummary();
}

void TodayDonePanel::refreshGroups()
{
    const TodayData& s = m_today.snapshot();
    m_empty->setVisible(s.doneTasks.isEmpty());
    m_groups->sync(
        s.doneGroups, maxGroups, [](const TodayData::TaskGroup& g) { return g.id(); },
        [this, &s](const TodayData::TaskGroup& g) {
            auto* row = new DoneGroupRow(*m_ops, g, s.sessionSecondsByTask);
            TodayGroupGestures::bind(row, m_today);
            return row;
        },
        [&s](DoneGroupRow* row, const TodayData::TaskGroup& g) { row->setGroup(g, s.sessionSecondsByTask); });
}

void TodayDonePanel::refreshPages()
{
    const QList<TodayData::PageDwellEntry>& pages = m_today.snapshot().todayVisitedPages;
    const bool shown = !pages.isEmpty();
    m_divider->setVisible(shown);
    m_pagesHeader->setVisible(shown);
    double total = 0;
    for (const auto& page : pages)
        total += page.seconds;
    m_pagesTotal->setText(u"%1페이지 · 합계 %2"_s.arg(pages.size()).arg(ReportBuilder::format(total)));
    m_pages->sync(
        pages, maxPages, [](const TodayData::PageDwellEntry& e) { return e.url; },
        [](const TodayData::PageDwellEntry& e) { return new TodayPageRow(e); },
        [](TodayPageRow* row, const TodayData::PageDwellEntry& e) { row->setEntry(e); });
}

void TodayDonePanel::refreshSummary()
{
    const bool pagesShown = !m_today.snapshot().todayVisitedPages.isEmpty();
    const bool busy = m_summary->summarizing();
    m_summaryButton->setVisible(AIService::isAvailable());
    m_summaryButton->setEnabled(!busy);
    m_summaryButton->setText(busy ? QString() : u"AI 요약"_s);
    m_summaryButton->setSystemImage(busy ? QString() : u"sparkles"_s);
    m_summarySpinner->move((m_summaryButton->minimumWidth() - m_summarySpinner->width()) / 2,
                           (m_summaryButton->sizeHint().height() - m_summarySpinner->height()) / 2);
    m_summarySpinner->setVisible(busy);

    const std::optional<QString> summary = m_summary->summary();
    m_summaryText->setText(summary.value_or(QString()));
    m_summaryBox->setVisible(pagesShown && summary.has_value());
    const std::optional<QString> error = m_summary->error();
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(pagesShown && error.has_value());
}
