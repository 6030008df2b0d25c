#include "TodayView.h"

#include "TavikApp/State/Today/TodayState.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/State/EventIntakeController.h"
#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikHeroBanner.h"
#include "TavikApp/UI/Components/TavikIcon.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikMetricPill.h"
#include "TavikApp/UI/Components/TavikPanel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/TavikScreenContent.h"
#include "TavikApp/UI/Components/TavikScrollingScreen.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Dashboard/TodayDocsPanel.h"
#include "TavikApp/UI/Dashboard/TodayMeetingsPanel.h"
#include "TavikApp/UI/Dashboard/TodayTaskDetailSheet.h"
#include "TavikApp/UI/Dashboard/TodayDonePanel.h"
#include "TavikApp/UI/Dashboard/TodayTodoPanel.h"
#include "TavikApp/UI/Tasks/NaturalTaskAddSheet.h"
#include "TavikAppCore/Services/ReportBuilder.h"
#include "TavikAppCore/Support/Clock.h"

#include <QDialog>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QShowEvent>
#include <QScrollArea>

using namespace Qt::StringLiterals;

namespace {

void clear(QWidget* holder)
{
    for (QWidget* child : holder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete child;
}

QHBoxLayout* row(QWidget* holder, qreal spacing)
{
    auto* layout = qobject_cast<QHBoxLayout*>(holder->layout());
    if (!layout) {
        layout = new QHBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(int(spacing));
    }
    while (QLayoutItem* item = layout->takeAt(0))
        delete item;
    return layout;
}

// What the detail sheet gives way to once its task no longer exists; in
// the place and size of the sheet it replaces, if any.
QDialog* presentMissingTask(QWidget* parent, const QDialog* replaced)
{
    auto* sheet = new QDialog(parent);
    sheet->setObjectName(u"TodayTaskMissingSheet"_s);
    sheet->setWindowTitle(u"할 일"_s);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    const int pad = int(Theme::Layout::roomyScreenPadding);
    column->setContentsMargins(pad, pad, pad, pad);
    column->addWidget(new TavikLabel(TodayView::missingTaskText, Theme::body(), Theme::textMuted), 0, Qt::AlignCenter);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tavikWallpaper(inner, TavikWallpaper::Density::quiet));
    if (replaced) {
        sheet->resize(replaced->size());
        sheet->move(replaced->pos());
    }
    sheet->open();
    return sheet;
}

} // namespace

TodayTintedStrip::TodayTintedStrip(bool outlined, QWidget* parent)
    : QWidget(parent)
    , m_tint(Theme::lagoon)
    , m_outlined(outlined)
{
}

void TodayTintedStrip::setTint(const AdaptiveColor& tint)
{
    m_tint = tint;
    update();
}

void TodayTintedStrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_tint.current();
    fill.setAlphaF(0.12f);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, Theme::Radius::emphasis, Theme::Radius::emphasis);
    p.fillPath(path, fill);
    if (m_outlined) {
        QColor line = m_tint.current();
        line.setAlphaF(0.4f);
        p.setPen(QPen(line, 1));
        p.drawPath(path);
    }
}

TodayView::TodayView(AppState& state, RecordContext& context, CalendarService* calendar, ApiService* api,
                     QWidget* parent)
    : TavikWallpaper(Density::playful, parent)
    , m_today(std::make_unique<TodayState>(state, context, calendar, api))
    , m_scroll(new QScrollArea)
{
    setObjectName(u"TodayView"_s);
    setWindowTitle(u"오늘"_s);

    m_briefingHolder = new QWidget;
    m_briefingHolder->setLayout(new QVBoxLayout);
    m_briefingHolder->layout()->setContentsMargins(0, 0, 0, 0);

    // Punch panel.
    m_punchPanel = new TodayTintedStrip(true);
    auto* punchRow = new QHBoxLayout(m_punchPanel);
    const int xxl = int(Theme::Space::xxl);
    punchRow->setContentsMargins(xxl, xxl, xxl, xxl);
    punchRow->setSpacing(int(Theme::Space::xl));
    m_punchIcon = new TavikIcon(u"clock.badge.questionmark"_s, TavikIcon::defaultSize, Theme::textMuted);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(int(Theme::Space::xxs));
    m_punchStatus = new TavikLabel(QString(), Theme::heading(), Theme::text);
    m_punchStatus->setWordWrap(true);
    m_punchCompleted = new TavikLabel(QString(), Theme::caption(), Theme::textMuted);
    m_punchCompleted->setWordWrap(true);
    texts->addWidget(m_punchStatus);
    texts->addWidget(m_punchCompleted);
    m_punchButton = new TavikPillButton(u"출근 도장"_s, Theme::Tone::primary);
    punchRow->addWidget(m_punchIcon, 0, Qt::AlignVCenter);
    punchRow->addLayout(texts, 1);
    punchRow->addWidget(m_punchButton, 0, Qt::AlignVCenter);
    connect(m_punchButton, &QPushButton::clicked, this, [this] {
        if (m_today->todayOpenPunch())
            m_today->appState().intake().punchOut();
        else
            m_today->appState().intake().punchIn();
    });

    // Active-task banner.
    m_activeBanner = new TodayTintedStrip(false);
    m_activeBanner->setTint(Theme::success);
    auto* activeRow = new QHBoxLayout(m_activeBanner);
    const int xl = int(Theme::Space::xl);
    activeRow->setContentsMargins(xl, xl, xl, xl);
    activeRow->setSpacing(int(Theme::Space::lg));
    m_activeTitle = new TavikLabel(QString(), Theme::heading(), Theme::text);
    m_activeTitle->setElideMode(Qt::ElideRight);
    m_activeElapsed = new TavikLabel(QString(), Theme::body(), Theme::textMuted);
    m_stopButton = new TavikPillButton(u"정지"_s, Theme::Tone::destructive);
    activeRow->addWidget(new TavikIcon(u"play.fill"_s, 30, Theme::success));
    activeRow->addWidget(m_activeTitle, 1);
    activeRow->addWidget(m_activeElapsed);
    activeRow->addWidget(m_stopButton);
    connect(m_stopButton, &QPushButton::clicked, this,
            [this] { m_today->appState().intake().setActiveTask(std::nullopt); });

    // The four list panels: their bodies are filled by the list screens.
    m_doneBadge = new TavikBadge(u"0m"_s, Theme::success);
    const struct
    {
        const char16_t* title;
        const char16_t* symbol;
        QWidget* accessory;
    } frames[4] = {
        {u"오늘 한 일", u"checkmark.circle.fill", m_doneBadge},
        {u"오늘 해야 할 일", u"list.bullet.clipboard", nullptr},
        {u"오늘 작업한 문서", u"doc.text.fill", nullptr},
        {u"오늘 회의", u"calendar.badge.clock", nullptr},
    };
    for (int i = 0; i < 4; ++i) {
        auto* body = new QWidget;
        body->setLayout(new QVBoxLayout);
        body->layout()->setContentsMargins(0, 0, 0, 0);
        m_panels[i] = new TavikPanel(QString::fromUtf16(frames[i].title), QString::fromUtf16(frames[i].symbol),
                                     frames[i].accessory, body);
        QSizePolicy policy = m_panels[i]->sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        m_panels[i]->setSizePolicy(policy);
    }
    auto makePair = [](TavikPanel* lhs, TavikPanel* rhs) {
        auto* pair = new QBoxLayout(QBoxLayout::LeftToRight);
        pair->setSpacing(int(Theme::Space::section));
        pair->setContentsMargins(0, 0, 0, 0);
        pair->addWidget(lhs, 1, Qt::AlignTop);
        pair->addWidget(rhs, 1, Qt::AlignTop);
        return pair;
    };
    m_firstPair = makePair(m_panels[0], m_panels[1]);
    m_secondPair = makePair(m_panels[2], m_panels[3]);
    // ---- Documents and meetings panels: their bodies fill the two frames.
    new TodayDocsPanel(*m_today, panel(Slot::documents));
    new TodayMeetingsPanel(*m_today, panel(Slot::meetings));
    // ---- end documents and meetings panels

    // ---- Done and to-do panels: their bodies fill these frames (TodayDonePanel, TodayTodoPanel).
    new TodayDonePanel(*m_today, m_panels[int(Slot::done)]);
    new TodayTodoPanel(*m_today, m_panels[int(Slot::todo)]);
    // ---- end done and to-do panels

    m_summaryHolder = new QWidget;

    auto* stack = new QVBoxLayout;
    stack->setSpacing(int(Theme::Layout::sectionSpacing));
    stack->addWidget(m_briefingHolder);
    stack->addWidget(m_punchPanel);
    stack->addWidget(m_activeBanner);
    stack->addLayout(m_firstPair);
    stack->addLayout(m_secondPair);
    stack->addWidget(m_summaryHolder);
    stack->addStretch(1);

    tavikScrollingScreen(this, m_scroll, stack, TavikScreenContent::defaultPadding);

    connect(m_today.get(), &TodayState::snapshotChanged, this, &TodayView::refresh);
    connect(m_today.get(), &TodayState::meetingsChanged, this, &TodayView::refresh);
    connect(m_today.get(), &TodayState::snapshotChanged, this, &TodayView::syncDetailSheet);
    connect(m_today.get(), &TodayState::detailTaskIdChanged, this, &TodayView::syncDetailSheet);
    connect(m_today.get(), &TodayState::showManualAddChanged, this, &TodayView::syncManualAdd);
    refresh();
}

TodayView::~TodayView()
{
    delete m_detailSheet.data();
    delete m_addSheet.data();
}

TavikPanel* TodayView::panel(Slot slot) const
{
    return m_panels[int(slot)];
}

QDialog* TodayView::detailSheet() const
{
    return m_detailSheet;
}

NaturalTaskAddSheet* TodayView::manualAddSheet() const
{
    return m_addSheet;
}

QList<TavikMetricPill*> TodayView::briefingPills() const
{
    return m_briefingHolder->findChildren<TavikMetricPill*>();
}

QList<TavikMetricPill*> TodayView::summaryPills() const
{
    return m_summaryHolder->findChildren<TavikMetricPill*>();
}

void TodayView::resizeEvent(QResizeEvent* event)
{
    TavikWallpaper::resizeEvent(event);
    applyCompact();
}

void TodayView::showEvent(QShowEvent* event)
{
    TavikWallpaper::showEvent(event);
    if (!event->spontaneous())
        m_today->appear();
}

void TodayView::applyCompact()
{
    m_today->isCompact = width() < compactWidth;
    const auto direction = m_today->isCompact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    for (QBoxLayout* pair : {m_firstPair, m_secondPair}) {
        pair->setDirection(direction);
        for (int i = 0; i < pair->count(); ++i)
            pair->setStretch(i, m_today->isCompact ? 0 : 1);
    }
}

void TodayView::refresh()
{
    refreshBriefing();
    refreshPunchPanel();
    refreshActiveBanner();
    refreshSummary();
}

void TodayView::refreshBriefing()
{
    clear(m_briefingHolder);
    const TodayData& s = m_today->snapshot();
    auto* pills = new QWidget;
    auto* pillRow = new QHBoxLayout(pills);
    pillRow->setContentsMargins(0, 0, 0, 0);
    pillRow->setSpacing(int(Theme::Space::md));
    pillRow->addWidget(new TavikMetricPill(u"할 일"_s, QString::number(s.todoTasks.size()) + u"개"_s, Theme::leafDeep));
    pillRow->addWidget(
        new TavikMetricPill(u"회의"_s, QString::number(m_today->attendedMeetingCount()) + u"건"_s, Theme::lagoon));
    pillRow->addWidget(new TavikMetricPill(u"활동"_s, ReportBuilder::format(s.totalActiveSecondsToday), Theme::honey));
    m_briefingHolder->layout()->addWidget(new TavikHeroBanner(TodayState::heroGreeting(s.now),
                                                              TodayState::heroSubtitle(), TavikHeroBanner::Mascot::peek,
                                                              TavikIllustration::storybook, pills));
}

void TodayView::refreshPunchPanel()
{
    const bool open = bool(m_today->todayOpenPunch());
    m_punchIcon->setSystemImage(open ? u"checkmark.seal.fill"_s : u"clock.badge.questionmark"_s);
    m_punchIcon->setTint(open ? Theme::success : Theme::textMuted);
    m_punchStatus->setText(m_today->punchStatusLine());
    const QString completed = m_today->completedPunchLine();
    m_punchCompleted->setText(completed);
    m_punchCompleted->setVisible(!completed.isEmpty());
    m_punchButton->setText(open ? u"퇴근 도장"_s : u"출근 도장"_s);
    m_punchButton->setSystemImage(open ? u"moon.fill"_s : u"hand.raised.fingers.spread"_s);
    m_punchButton->setTone(open ? Theme::Tone::destructive : Theme::Tone::primary);
    m_punchPanel->setTint(open ? Theme::success : Theme::lagoon);
}

void TodayView::refreshActiveBanner()
{
    const auto task = m_today->activeTask();
    m_activeBanner->setVisible(bool(task));
    if (!task)
        return;
    m_activeTitle->setText(u"작업 중: "_s + task->title());
    const auto elapsed = m_today->activeElapsedSeconds();
    m_activeElapsed->setVisible(bool(elapsed));
    m_activeElapsed->setText(elapsed ? u"· "_s + ReportBuilder::format(*elapsed) : QString());
}

void TodayView::refreshSummary()
{
    const TodayData& s = m_today->snapshot();
    m_doneBadge->setText(ReportBuilder::format(s.totalLinkedSecondsToday));
    clear(m_summaryHolder);
    QHBoxLayout* cells = row(m_summaryHolder, Theme::Space::lg);
    const int xs = int(Theme::Space::xs);
    cells->setContentsMargins(xs, 0, xs, 0);
    const QList<std::pair<QString, QString>> stats{
        {u"총 활동"_s, ReportBuilder::format(s.totalActiveSecondsToday)},
        {u"연결됨"_s, ReportBuilder::format(s.totalLinkedSecondsToday)},
        {u"미연결"_s, ReportBuilder::format(m_today->unlinkedSecondsToday())},
        {u"회의"_s, QString::number(m_today->attendedMeetingCount()) + u"건"_s},
        {u"작업/근무"_s,
         ReportBuilder::format(s.totalTrackedSecondsToday) + u" / "_s
             + ReportBuilder::format(s.totalWorkedSecondsToday)},
    };
    for (const auto& [label, value] : stats)
        cells->addWidget(new TavikMetricPill(label, value, label == u"미연결"_s ? Theme::berry : Theme::leafDeep));
    cells->addStretch(1);
}

void TodayView::syncDetailSheet()
{
    const auto id = m_today->detailTaskId();
    QPointer<QDialog> shown = m_detailSheet;
    if (!id) {
        m_detailSheet = nullptr;
        if (shown)
            shown->close();
        return;
    }
    const auto task = m_today->detailTask();
    auto* taskSheet = qobject_cast<TodayTaskDetailSheet*>(shown.data());
    if (task && taskSheet && taskSheet->task() == task) {
        taskSheet->setSessions(m_today->sessionsOf(*id));
        return;
    }
    if (!task && shown && !taskSheet)
        return; // the not-found text is up already
    m_detailSheet = task
        ? TodayTaskDetailSheet::present(m_today->context(), task, m_today->sessionsOf(*id), window(), m_today->api())
        : presentMissingTask(window(), shown);
    // Replaced, not closed by the user: the id stays.
    if (shown)
        shown->close();
    connect(m_detailSheet, &QDialog::finished, this, [this, sheet = m_detailSheet] {
        if (sheet != m_detailSheet)
            return;
        m_detailSheet = nullptr;
        m_today->closeTaskDetail();
    });
}

void TodayView::syncManualAdd()
{
    if (!m_today->showManualAdd()) {
        if (QPointer<NaturalTaskAddSheet> shown = std::exchange(m_addSheet, nullptr))
            shown->close();
        return;
    }
    if (m_addSheet)
        return;
    // The new task reaches the to-do panel through the store change alone.
    m_addSheet = NaturalTaskAddSheet::present(m_today->appState(), window());
    connect(m_addSheet, &QDialog::finished, this, [this, sheet = m_addSheet] {
        if (sheet != m_addSheet)
            return;
        m_addSheet = nullptr;
        m_today->setShowManualAdd(false);
    });
}
