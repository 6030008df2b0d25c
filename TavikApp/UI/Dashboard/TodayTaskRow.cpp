#include "TodayTaskRow.h"

#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskCommentModel.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/State/EventIntakeController.h"
#include "TavikApp/UI/Tasks/TaskCommentsPopover.h"
#include "TavikApp/UI/Components/TavikIconButton.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPaint.h"
#include "TavikApp/UI/Components/TavikSymbolView.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Components/ThemeController.h"
#include "TavikApp/UI/Tasks/TaskOperations.h"
#include "TavikApp/Utils/OutsideText.h"

#include <QApplication>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

using namespace Qt::StringLiterals;

namespace {

using F = TaskModel::F;

// The text block: its whole rectangle takes the tap; a press that moved
// as far as a drag would is no tap.
class TextBlock : public QWidget
{
public:
    std::function<void()> onTap;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_pressedAt = event->position().toPoint();
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const auto pressed = std::exchange(m_pressedAt, std::nullopt);
        event->accept();
        if (event->button() != Qt::LeftButton || !pressed || !rect().contains(event->position().toPoint()))
            return;
        if ((event->position().toPoint() - *pressed).manhattanLength() >= QApplication::startDragDistance())
            return;
        if (onTap)
            onTap();
    }

private:
    std::optional<QPoint> m_pressedAt;
};

// A symbol and a text side by side, in one font and colour.
QWidget* symbolLabel(const QString& symbol, const QFont& font, const AdaptiveColor& color, TavikLabel** text)
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(Theme::Space::xxs));
    row->addWidget(new TavikSymbolView(symbol, QFontInfo(font).pixelSize(), color));
    *text = new TavikLabel(QString(), font, color);
    row->addWidget(*text);
    return box;
}

TavikIconButton* iconButton(const QString& symbol, const AdaptiveColor& tint, const QString& help)
{
    auto* button = new TavikIconButton(symbol, tint);
    button->setToolTip(help);
    button->setAccessibleName(help);
    return button;
}

} // namespace

// --- Title ---

TodayTaskRow::Title::Title(QWidget* parent) : QWidget(parent), m_color(Theme::text)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(&ThemeController::shared(), &ThemeController::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void TodayTaskRow::Title::setText(const QString& outside)
{
    const QString text = OutsideText::shown(outside);
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void TodayTaskRow::Title::setColor(const AdaptiveColor& color)
{
    m_color = color;
    update();
}

void TodayTaskRow::Title::setStruck(bool struck)
{
    QFont f = font();
    f.setStrikeOut(struck);
    setFont(f);
    update();
}

QStringList TodayTaskRow::Title::lines(int width) const
{
    if (m_lines && m_lines->width == width && m_lines->text == m_text && m_lines->font == font())
        return m_lines->lines;
    QStringList out;
    if (m_text.isEmpty() || width <= 0)
        return out;
    const QString shown = QString(m_text).replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(shown, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lastStart = 0;
    for (int i = 0; i < maxLines; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        lastStart = line.textStart();
        out.append(shown.mid(line.textStart(), line.textLength()));
    }
    const bool more = layout.createLine().isValid();
    layout.endLayout();
    if (more && !out.isEmpty()) {
        const QString rest = shown.mid(lastStart).replace(QChar::LineSeparator, u' ');
        out.last() = fontMetrics().elidedText(rest, Qt::ElideRight, width);
    }
    for (QString& l : out)
        if (l.endsWith(QChar::LineSeparator))
            l.chop(1);
    m_lines = Lines{m_text, font(), width, out};
    return out;
}

int TodayTaskRow::Title::heightForWidth(int width) const
{
    return std::max<qsizetype>(1, lines(width).size()) * fontMetrics().lineSpacing();
}

QSize TodayTaskRow::Title::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(m_text) + 1, fontMetrics().lineSpacing()};
}

QSize TodayTaskRow::Title::minimumSizeHint() const
{
    return {fontMetrics().horizontalAdvance(u"…"_s), fontMetrics().lineSpacing()};
}

void TodayTaskRow::Title::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(m_color.current());
    const int step = fontMetrics().lineSpacing();
    int y = 0;
    for (const QString& line : lines(width())) {
        TavikPaint::drawLine(p, QRect(0, y, width(), step), Qt::AlignLeft | Qt::AlignVCenter, line, font());
        y += step;
    }
}

// --- Row ---

TodayTaskRow::TodayTaskRow(Style style, TaskOperations& ops, std::shared_ptr<TaskModel> task, double tracked,
                           QWidget* parent)
    : QWidget(parent)
    , m_style(style)
    , m_ops(ops)
    , m_task(std::move(task))
    , m_tracked(tracked)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, int(Theme::Space::xxs), 0, int(Theme::Space::xxs));
    row->setSpacing(int(Theme::Space::md));

    m_complete = iconButton(u"circle"_s, Theme::textMuted, QString());
    row->addWidget(m_complete, 0, Qt::AlignVCenter);

    auto* block = new TextBlock;
    block->onTap = [this] {
        if (m_task)
            Q_EMIT openRequested(m_task->id());
    };
    block->setToolTip(u"상세 보기"_s);
    block->setCursor(Qt::PointingHandCursor);
    m_textBlock = block;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(Theme::Space::xxs));
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(int(Theme::Space::sm));
    m_autoMark = new TavikSymbolView(u"sparkles"_s, QFontInfo(Theme::caption()).pixelSize(), Theme::berry);
    m_autoMark->setToolTip(u"AI가 채팅에서 자동 추출"_s);
    titleLine->addWidget(m_autoMark, 0, Qt::AlignTop);
    m_title = new Title;
    m_title->setFont(Theme::body());
    titleLine->addWidget(m_title, 1);
    column->addLayout(titleLine);

    m_meta = new QWidget;
    auto* meta = new QHBoxLayout(m_meta);
    meta->setContentsMargins(0, 0, 0, 0);
    meta->setSpacing(int(Theme::Space::md));
    m_trackedText = new TavikLabel(QString(), Theme::caption(), Theme::textMuted);
    m_due = symbolLabel(u"calendar"_s, Theme::caption(), Theme::textMuted, &m_dueText);
    m_count = symbolLabel(u"text.bubble.fill"_s, Theme::font(Theme::TextStyle::caption2), Theme::lagoon, &m_countText);
    if (m_style == Style::todo)
        meta->addWidget(m_trackedText);
    meta->addWidget(m_due);
    meta->addWidget(m_count);
    meta->addStretch(1);
    column->addWidget(m_meta);
    // The block's children pass every press to the block (and its drag watcher).
    for (QWidget* child : block->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(block, 1, Qt::AlignVCenter);

    if (m_style == Style::done)
        row->addWidget(m_trackedText, 0, Qt::AlignVCenter);
    m_source = iconButton(u"arrow.up.right.square"_s, Theme::link, QString());
    m_comments = iconButton(u"text.bubble"_s, Theme::textMuted, u"코멘트"_s);
    m_delete = iconButton(u"trash"_s, Theme::danger, u"삭제"_s);
    m_track = iconButton(u"play.circle"_s, Theme::link, QString());
    for (QWidget* button : {m_source, m_comments, m_delete, m_track})
        row->addWidget(button, 0, Qt::AlignVCenter);

    connect(m_complete, &QAbstractButton::clicked, this, [this] {
        if (live())
            complete();
    });
    connect(m_source, &QAbstractButton::clicked, this, [this] { openSource(); });
    connect(m_comments, &QAbstractButton::clicked, this, &TodayTaskRow::showCommentsPopover);
    connect(m_delete, &QAbstractButton::clicked, this, &TodayTaskRow::deleteTask);
    connect(m_track, &QAbstractButton::clicked, this, &TodayTaskRow::toggleTracking);
    connect(&m_ops.context(), &RecordContext::fieldChanged, this, [this](Record* record, int field) {
        if (record == m_task.get() && (field == F::title || field == F::isCompleted || field == F::dueDate))
            refresh();
    });
    connect(&m_ops.context(), &RecordContext::changed, this, &TodayTaskRow::onStoreChanged);
}

TodayTaskRow::~TodayTaskRow()
{
    if (m_popover)
        m_popover->close();
}

QUuid TodayTaskRow::taskId() const
{
    return m_task ? m_task->id() : QUuid();
}

bool TodayTaskRow::live() const
{
    return m_task && !m_task->isDeleted() && m_task->context();
}

void TodayTaskRow::setTaskAndTracked(std::shared_ptr<TaskModel> task, double tracked)
{
    if (task != m_task && m_popover)
        m_popover->close();
    m_task = std::move(task);
    m_tracked = tracked;
}

void TodayTaskRow::onStoreChanged(const StoreChange& change)
{
    if (change.recordClass == &TaskCommentModel::description())
        refresh();
}

void TodayTaskRow::refresh()
{
    if (!m_task)
        return;
    const TaskModel& t = *m_task;
    m_title->setText(t.title());
    const qsizetype comments = t.isDeleted() ? 0 : t.comments().size();
    m_count->setVisible(comments > 0);
    m_countText->setText(QString::number(comments));
    m_comments->setSystemImage(comments > 0 ? u"text.bubble.fill"_s : u"text.bubble"_s);
    m_comments->setTint(comments > 0 ? Theme::lagoon : Theme::textMuted);
    const bool active = isActive();
    m_track->setSystemImage(active ? u"stop.circle.fill"_s : u"play.circle"_s);
    const QString help = active ? u"추적 중지"_s : u"이 태스크로 추적 시작"_s;
    m_track->setToolTip(help);
    m_track->setAccessibleName(help);
    setTrackLook(true);
}

void TodayTaskRow::setTrackLook(bool enabled)
{
    // Disabled, the button draws itself faded (at 0.35).
    m_track->setEnabled(enabled);
    m_track->setTint(isActive() ? Theme::danger : Theme::link);
}

void TodayTaskRow::deleteTask()
{
    if (!live())
        return;
    if (m_popover)
        m_popover->close();
    // A copy: the operation may reach this row's owner, which may drop it.
    const std::shared_ptr<TaskModel> task = m_task;
    if (isActive())
        m_ops.state().intake().setActiveTask(std::nullopt);
    m_ops.deleteTask(task);
}

void TodayTaskRow::toggleTracking()
{
    if (!m_task || !m_track->isEnabled())
        return;
    const QUuid id = m_task->id();
    if (isActive())
        m_ops.state().intake().setActiveTask(std::nullopt);
    else
        m_ops.state().intake().setActiveTask(id);
}

void TodayTaskRow::showCommentsPopover()
{
    if (!live() || m_popover)
        return;
    const QRect anchor(m_comments->mapToGlobal(QPoint(0, 0)), m_comments->size());
    m_popover = TaskCommentsPopover::present(m_ops, m_task, anchor, this);
}
