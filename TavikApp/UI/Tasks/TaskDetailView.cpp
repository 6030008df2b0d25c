#include "TaskDetailView.h"

#include "TaskOperations.h"

#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikDivider.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPanel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/TavikTextAreaLook.h"
#include "TavikApp/UI/Components/TavikWallpaper.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikAppCore/Services/ReportBuilder.h"
#include "TavikAppCore/Support/Clock.h"
#include "TavikApp/Utils/LocaleFormat.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSignalBlocker>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

using F = TaskModel::F;
// The fields whose changes save, in the order they are looked at.
constexpr int observed[] = {F::title, F::dueDate, F::planningBucketRaw, F::priorityRaw, F::estimatedDuration, F::notes};

AdaptiveColor bucketTint(const TaskModel& task)
{
    if (task.planningBucket() == TaskPlanningBucket::someday)
        return Theme::lagoon;
    return task.dueDate() ? Theme::honey : Theme::leafDeep;
}

QHBoxLayout* row(QWidget* parent = nullptr)
{
    auto* r = new QHBoxLayout(parent);
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(int(Theme::Space::md));
    return r;
}

} // namespace

TaskDetailView::TaskDetailView(TaskOperations& operations, SessionsOf sessions, QWidget* parent)
    : QWidget(parent)
    , m_ops(operations)
    , m_sessionsOf(std::move(sessions))
{
    setObjectName(u"TaskDetailView"_s);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    const int pad = int(Theme::Layout::screenPadding);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(int(Theme::Space::section));

    m_title = new QLineEdit;
    m_title->setPlaceholderText(u"제목"_s);
    m_title->setFont(Theme::hero());
    m_title->setFrame(false);
    m_title->setAccessibleName(u"제목"_s);
    column->addWidget(m_title);

    // Task information.
    auto* info = new QWidget;
    auto* infoColumn = new QVBoxLayout(info);
    infoColumn->setContentsMargins(0, 0, 0, 0);
    infoColumn->setSpacing(int(Theme::Space::lg));
    auto* bucketRow = row();
    bucketRow->addWidget(new TavikLabel(u"분류"_s, Theme::caption(), Theme::textMuted));
    m_bucket = tavikBadge(QString());
    bucketRow->addWidget(m_bucket);
    bucketRow->addStretch(1);
    infoColumn->addLayout(bucketRow);
    auto* dueRow = row();
    m_dueSwitch = new QCheckBox(u"마감일"_s);
    dueRow->addWidget(m_dueSwitch);
    m_date = new QDateEdit;
    m_date->setAccessibleName(u"날짜"_s);
    m_date->setCalendarPopup(true);
    m_date->setLocale(LocaleFormat::korean());
    m_date->setDisplayFormat(LocaleFormat::dateEditFormat());
    dueRow->addWidget(m_date);
    dueRow->addStretch(1);
    m_move = new TavikPillButton(QString(), Theme::Tone::secondary);
    dueRow->addWidget(m_move);
    infoColumn->addLayout(dueRow);
    auto* priorityRow = row();
    priorityRow->addWidget(new TavikLabel(u"우선순위"_s, Theme::body(), Theme::text));
    m_priority = new QComboBox;
    m_priority->setAccessibleName(u"우선순위"_s);
    for (VQTask::Priority p : {VQTask::Priority::none, VQTask::Priority::low, VQTask::Priority::medium,
                               VQTask::Priority::high})
        m_priority->addItem(label(p), int(p));
    priorityRow->addWidget(m_priority);
    priorityRow->addStretch(1);
    infoColumn->addLayout(priorityRow);
    auto* estimateRow = row();
    estimateRow->addWidget(new TavikLabel(u"예상 시간"_s, Theme::body(), Theme::text));
    m_hours = new QLineEdit;
    m_hours->setAccessibleName(u"시간"_s);
    m_hours->setFixedWidth(60);
    estimateRow->addWidget(m_hours);
    estimateRow->addWidget(new TavikLabel(u"시간"_s, Theme::body(), Theme::text));
    estimateRow->addStretch(1);
    infoColumn->addLayout(estimateRow);
    column->addWidget(new TavikPanel(u"태스크 정보"_s, u"leaf.fill"_s, nullptr, info));

    // Tracked time.
    auto* tracked = new QWidget;
    auto* trackedColumn = new QVBoxLayout(tracked);
    trackedColumn->setContentsMargins(0, 0, 0, 0);
    auto* totalRow = row();
    totalRow->addWidget(new TavikLabel(u"총 추적 시간"_s, Theme::body(), Theme::textMuted));
    totalRow->addStretch(1);
    m_total = new TavikLabel(QString(), Theme::title(), Theme::text);
    totalRow->addWidget(m_total);
    trackedColumn->addLayout(totalRow);
    m_domainBox = new QWidget;
    auto* domainColumn = new QVBoxLayout(m_domainBox);
    domainColumn->setContentsMargins(0, 0, 0, 0);
    domainColumn->addWidget(new TavikDivider);
    domainColumn->addWidget(new TavikLabel(u"소스별 시간"_s, Theme::heading(), Theme::text));
    m_domainRows = new QVBoxLayout;
    domainColumn->addLayout(m_domainRows);
    trackedColumn->addWidget(m_domainBox);
    column->addWidget(new TavikPanel(u"추적 시간"_s, u"clock.fill"_s, nullptr, tracked));

    m_memo = new QPlainTextEdit;
    m_memo->setAccessibleName(u"메모"_s);
    m_memo->setFont(Theme::body());
    m_memo->setMinimumHeight(100);
    tavikTextAreaLook(m_memo, Theme::surfaceSoft, Theme::border);
    column->addWidget(new TavikPanel(u"메모"_s, u"text.alignleft"_s, nullptr, m_memo));
    column->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tavikWallpaper(scroll, TavikWallpaper::Density::quiet));

    // The editors write into the record; the record's observer saves.
    connect(m_title, &QLineEdit::textEdited, this, [this](const QString& text) { m_ops.setTitle(m_task, text); });
    connect(m_dueSwitch, &QCheckBox::toggled, this, [this](bool on) { m_ops.setDueSwitch(m_task, on); });
    connect(m_date, &QDateEdit::dateChanged, this, [this](QDate date) { m_ops.pickDueDay(m_task, date); });
    connect(m_move, &QAbstractButton::clicked, this, &TaskDetailView::pressMove);
    connect(m_priority, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            m_ops.setPriorityRaw(m_task, m_priority->itemData(index).toInt());
    });
    connect(m_hours, &QLineEdit::editingFinished, this, [this] {
        if (!m_task)
            return;
        m_ops.setEstimate(m_task, estimateFromHours(m_hours->text(), QLocale()));
        m_hours->setText(QLocale().toString(m_task->estimatedDuration().value_or(0) / 3600, 'g', 6));
    });
    connect(m_memo, &QPlainTextEdit::textChanged, this, [this] { m_ops.setNotes(m_task, m_memo->toPlainText()); });
    connect(&m_ops.context(), &RecordContext::fieldChanged, this, &TaskDetailView::fieldChanged);
    setTask(nullptr);
}

TaskDetailView::~TaskDetailView()
{
    // The hours field finishes its editing when it loses the focus on the way out.
    disconnect(m_hours, nullptr, this, nullptr);
}

void TaskDetailView::setTask(std::shared_ptr<TaskModel> task)
{
    m_task = std::move(task);
    m_seen.clear();
    if (m_task)
        for (int field : observed)
            m_seen.insert(field, m_task->value(field));
    setEnabled(bool(m_task));
    fill();
}

TaskDetailView::Sessions TaskDetailView::linked(const QUuid& taskId, const Sessions& sessions)
{
    Sessions out;
    for (const auto& s : sessions)
        if (const auto id = s->taskId(); id && *id == taskId)
            out.append(s);
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->startTime() > b->startTime(); });
    return out;
}

QList<QPair<QString, double>> TaskDetailView::byDomain(const Sessions& linked)
{
    QList<QPair<QString, double>> out;
    QHash<QString, qsizetype> at;
    for (const auto& s : linked) {
        const QString key = s->domain().value_or(u"(none)"_s);
        auto it = at.constFind(key);
        if (it == at.cend()) {
            it = at.insert(key, out.size());
            out.append({key, 0});
        }
        out[*it].second += s->duration();
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return out;
}

QString TaskDetailView::bucketLabel(const TaskModel& task)
{
    if (task.planningBucket() == TaskPlanningBucket::someday)
        return u"언젠가 할 일"_s;
    return task.dueDate() ? u"일정 있는 할 일"_s : u"오늘 할 일"_s;
}

QString TaskDetailView::moveText(const TaskModel& task)
{
    return task.planningBucket() == TaskPlanningBucket::someday && !task.dueDate() ? u"오늘로"_s : u"언젠가로"_s;
}

std::optional<double> TaskDetailView::estimateFromHours(const QString& text, const QLocale& locale)
{
    bool ok = false;
    const double hours = locale.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(hours) || !(hours > 0))
        return std::nullopt;
    const double seconds = hours * 3600;
    // "1e306" hours is no duration: nothing infinite reaches the store.
    if (!std::isfinite(seconds))
        return std::nullopt;
    return seconds;
}

double TaskDetailView::totalSeconds() const
{
    return m_task ? ActivitySessionModel::mergedSeconds(linked(m_task->id(), m_sessionsOf())) : 0;
}

QList<QPair<QString, double>> TaskDetailView::domainRows() const
{
    return m_task ? byDomain(linked(m_task->id(), m_sessionsOf())) : QList<QPair<QString, double>>{};
}

void TaskDetailView::fieldChanged(Record* record, int field)
{
    if (!m_task || record != m_task.get() || !m_seen.contains(field))
        return;
    const QVariant now = m_task->value(field);
    if (now == m_seen.value(field))
        return;
    m_seen.insert(field, now);
    m_ops.saveTask(m_task);
    fill();
}

void TaskDetailView::pressMove()
{
    if (!m_task)
        return;
    m_ops.moveFromPane(m_task, moveText(*m_task) == u"오늘로"_s);
}

void TaskDetailView::fill()
{
    const QSignalBlocker b1(m_title), b2(m_dueSwitch), b3(m_date), b4(m_priority), b5(m_hours), b6(m_memo);
    if (!m_task) {
        m_title->clear();
        m_memo->clear();
        m_hours->clear();
        refreshTracked();
        return;
    }
    const TaskModel& t = *m_task;
    if (m_title->text() != t.title())
        m_title->setText(t.title());
    m_bucket->setText(bucketLabel(t));
    m_bucket->setColor(bucketTint(t));
    const auto due = t.dueDate();
    m_dueSwitch->setChecked(bool(due));
    m_date->setVisible(bool(due));
    m_date->setDate(due.value_or(Clock::now()).toLocalTime().date());
    m_move->setText(moveText(t));
    m_move->setSystemImage(moveText(t) == u"오늘로"_s ? u"sun.max"_s : u"tray"_s);
    const qint64 raw = t.priorityRaw();
    m_priority->setCurrentIndex(raw >= 0 && raw <= 3 ? int(raw) : -1);
    if (!m_hours->hasFocus())
        m_hours->setText(QLocale().toString(t.estimatedDuration().value_or(0) / 3600, 'g', 6));
    const QString notes = t.notes().value_or(QString());
    if (m_memo->toPlainText() != notes)
        m_memo->setPlainText(notes);
    refreshTracked();
}

void TaskDetailView::refreshTracked()
{
    m_total->setText(ReportBuilder::format(totalSeconds()));
    const auto rows = domainRows();
    m_domainBox->setVisible(!rows.isEmpty());
    fillDomainRows(m_domainRows, rows);
}

void TaskDetailView::fillDomainRows(QVBoxLayout* into, const QList<QPair<QString, double>>& domains)
{
    while (QLayoutItem* item = into->takeAt(0)) {
        if (QLayout* l = item->layout()) {
            while (QLayoutItem* inner = l->takeAt(0)) {
                delete inner->widget();
                delete inner;
            }
        }
        delete item->widget();
        delete item;
    }
    for (const auto& [domain, seconds] : domains) {
        auto* r = row();
        auto* name = new TavikLabel(domain, Theme::body(), Theme::text);
        name->setObjectName(u"domain"_s);
        r->addWidget(name);
        r->addStretch(1);
        auto* time = new TavikLabel(ReportBuilder::format(seconds), Theme::body(), Theme::textMuted);
        time->setObjectName(u"domainSeconds"_s);
        r->addWidget(time);
        into->addLayout(r);
    }
}
