#include "TodayTaskDetailSheet.h"

#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/Services/Sync/CloudDataSyncService.h"
#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikDivider.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/TavikSymbolView.h"
#include "TavikApp/UI/Components/TavikTextAreaLook.h"
#include "TavikApp/UI/Components/TavikWallpaper.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Tasks/TaskDetailView.h"
#include "TavikAppCore/Services/ReportBuilder.h"
#include "TavikAppCore/Support/Clock.h"
#include "TavikApp/Utils/LocaleFormat.h"
#include "TavikApp/Utils/OutsideText.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSignalBlocker>

using namespace Qt::StringLiterals;

namespace {

using F = TaskModel::F;

QHBoxLayout* row(qreal spacing = Theme::Space::md)
{
    auto* r = new QHBoxLayout;
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(int(spacing));
    return r;
}

} // namespace

TodayTaskDetailSheet::TodayTaskDetailSheet(RecordContext& context, std::shared_ptr<TaskModel> task, Sessions sessions,
                                           QWidget* parent)
    : TodayTaskDetailSheet(context, std::move(task), std::move(sessions), ApiService::shared(), parent)
{
}

TodayTaskDetailSheet::TodayTaskDetailSheet(RecordContext& context, std::shared_ptr<TaskModel> task, Sessions sessions,
                                           ApiService& api, QWidget* parent)
    : QDialog(parent)
    , m_context(context)
    , m_task(std::move(task))
    , m_edits(context, m_task, api)
    , m_sessions(std::move(sessions))
{
    setObjectName(u"TodayTaskDetailSheet"_s);
    setMinimumSize(520, 420);
    resize(620, 540);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    const int pad = int(Theme::Layout::screenPadding);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(int(Theme::Space::xl));

    auto* header = row();
    m_title = new QLineEdit;
    m_title->setPlaceholderText(u"Title"_s);
    m_title->setAccessibleName(u"Title"_s);
    m_title->setFont(Theme::hero());
    m_title->setFrame(false);
    header->addWidget(m_title, 1);
    m_close = new TavikPillButton(u"닫기"_s, Theme::Tone::quiet);
    header->addWidget(m_close);
    column->addLayout(header);

    auto* body = new QWidget;
    auto* stack = new QVBoxLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(int(Theme::Space::xxl));

    auto* status = row(Theme::Space::xl);
    m_done = tavikBadge(u"완료"_s, Theme::success);
    status->addWidget(m_done);
    status->addStretch(1);
    stack->addLayout(status);

    auto* due = row();
    due->addWidget(new TavikLabel(u"Due"_s, Theme::body(), Theme::text));
    m_date = new QDateEdit;
    m_date->setAccessibleName(u"Due"_s);
    m_date->setCalendarPopup(true);
    m_date->setLocale(LocaleFormat::korean());
    m_date->setDisplayFormat(LocaleFormat::dateEditFormat());
    due->addWidget(m_date);
    m_clear = new TavikPillButton(u"Clear"_s, Theme::Tone::quiet);
    due->addWidget(m_clear);
    due->addStretch(1);
    stack->addLayout(due);
    stack->addWidget(new TavikDivider);

    auto* total = row();
    auto* totalName = new TavikLabel(u"총 시간"_s, Theme::body(), Theme::text);
    total->addWidget(new TavikSymbolView(u"clock"_s, QFontInfo(Theme::body()).pixelSize(), Theme::text));
    total->addWidget(totalName);
    total->addStretch(1);
    m_total = new TavikLabel(QString(), Theme::title(), Theme::text);
    total->addWidget(m_total);
    stack->addLayout(total);

    m_domainBox = new QWidget;
    m_domainRows = new QVBoxLayout(m_domainBox);
    m_domainRows->setContentsMargins(0, 0, 0, 0);
    m_domainRows->setSpacing(int(Theme::Space::xxl));
    stack->addWidget(m_domainBox);
    stack->addWidget(new TavikDivider);
    stack->addWidget(new TavikLabel(u"메모"_s, Theme::heading(), Theme::text));
    m_notes = new QPlainTextEdit;
    m_notes->setAccessibleName(u"메모"_s);
    m_notes->setFont(Theme::body());
    m_notes->setMinimumHeight(120);
    tavikTextAreaLook(m_notes, Theme::surfaceSoft);
    stack->addWidget(m_notes);
    stack->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setWidget(body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    body->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tavikWallpaper(content, TavikWallpaper::Density::quiet));

    // Only the user's edits write: the fields are filled under blockers.
    connect(m_title, &QLineEdit::textEdited, this, [this](const QString& text) { m_edits.setTitle(text); });
    connect(m_date, &QDateEdit::dateChanged, this, [this](QDate date) { m_edits.pickDate(date); });
    // A click on the day already shown stores it too (an undated task shows today).
    connect(m_date->calendarWidget(), &QCalendarWidget::clicked, this, [this](QDate date) { m_edits.pickDate(date); });
    connect(m_clear, &QAbstractButton::clicked, this, [this] { m_edits.clearDueDate(); });
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
        if (m_edits.live())
            m_edits.setNotes(m_notes->toPlainText());
    });
    connect(m_close, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(&m_context, &RecordContext::fieldChanged, this, &TodayTaskDetailSheet::fieldChanged);
    fill();
    // Totals follow the sessions only: an edit of the task leaves them be.
    refreshTracked();
}

TodayTaskDetailSheet* TodayTaskDetailSheet::present(RecordContext& context, std::shared_ptr<TaskModel> task,
                                                    Sessions sessions, QWidget* parent, ApiService& api)
{
    auto* sheet = new TodayTaskDetailSheet(context, std::move(task), std::move(sessions), api, parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    sheet->open();
    return sheet;
}

TodayTaskDetailSheet* TodayTaskDetailSheet::present(RecordContext& context, std::shared_ptr<TaskModel> task,
                                                    Sessions sessions, QWidget* parent)
{
    return present(context, std::move(task), std::move(sessions), parent, ApiService::shared());
}

void TodayTaskDetailSheet::setSessions(Sessions sessions)
{
    m_sessions = std::move(sessions);
    refreshTracked();
}

double TodayTaskDetailSheet::totalSeconds() const
{
    return m_task ? ActivitySessionModel::mergedSeconds(TaskDetailView::linked(m_task->id(), m_sessions)) : 0;
}

QList<QPair<QString, double>> TodayTaskDetailSheet::domainRows() const
{
    return m_task ? TaskDetailView::byDomain(TaskDetailView::linked(m_task->id(), m_sessions))
                  : QList<QPair<QString, double>>{};
}

void TodayTaskDetailSheet::saveTask()
{
    m_edits.save();
}

void TodayTaskDetailSheet::fieldChanged(Record* record, int field)
{
    if (record == m_task.get())
        fill(field);
}

void TodayTaskDetailSheet::fill(int field)
{
    if (!m_task)
        return;
    const TaskModel& t = *m_task;
    const bool all = field < 0;
    // Each keystroke in the title comes back here: it touches the title only.
    if (all || field == F::title) {
        const QSignalBlocker blocker(m_title);
        if (m_title->text() != t.title())
            m_title->setText(t.title());
        // The window is named after its task, as the desktop lists it; the
        // title may come from a chat or an issue.
        const QString shown = OutsideText::shown(t.title());
        setWindowTitle(shown.trimmed().isEmpty() ? u"할 일"_s : shown);
    }
    if (all || field == F::isCompleted)
        m_done->setVisible(t.isCompleted());
    if (all || field == F::dueDate) {
        const QSignalBlocker b1(m_date), b2(m_date->calendarWidget());
        const auto due = t.dueDate();
        m_date->setDate(due.value_or(Clock::now()).toLocalTime().date());
        m_clear->setVisible(bool(due));
    }
    if (all || field == F::notes) {
        const QSignalBlocker blocker(m_notes);
        const QString notes = t.notes().value_or(QString());
        if (m_notes->toPlainText() != notes)
            m_notes->setPlainText(notes);
    }
}

void TodayTaskDetailSheet::refreshTracked()
{
    m_total->setText(ReportBuilder::format(totalSeconds()));
    const auto rows = domainRows();
    m_domainBox->setVisible(!rows.isEmpty());
    TaskDetailView::fillDomainRows(m_domainRows, rows);
    if (!rows.isEmpty())
        m_domainRows->insertWidget(0, new TavikLabel(u"도메인별 시간"_s, Theme::heading(), Theme::text));
}
