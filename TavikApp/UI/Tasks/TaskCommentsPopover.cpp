#include "TaskCommentsPopover.h"

#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskCommentModel.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikDivider.h"
#include "TavikApp/UI/Components/TavikIcon.h"
#include "TavikApp/UI/Components/TavikIconButton.h"
#include "TavikApp/UI/Components/TavikInsetSurface.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Components/ThemeController.h"
#include "TavikApp/UI/Tasks/TaskOperations.h"
#include "TavikApp/Utils/LocaleFormat.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>

using namespace Qt::StringLiterals;

namespace {

// One comment: a dot, the text (selectable, plain) over its time, and a
// delete button.
QWidget* commentRow(const TaskCommentModel& comment, const QString& timestamp, std::function<void()> remove)
{
    auto* row = new QWidget;
    row->setObjectName(u"CommentRow"_s);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, int(Theme::Space::xxs), 0, int(Theme::Space::xxs));
    line->setSpacing(int(Theme::Space::md));
    auto* dot = new TavikIcon(u"circle.fill"_s, 6, Theme::lagoon);
    auto* dotBox = new QVBoxLayout;
    dotBox->setContentsMargins(0, int(Theme::Space::sm), 0, 0);
    dotBox->addWidget(dot);
    dotBox->addStretch(1);
    line->addLayout(dotBox);
    auto* column = new QVBoxLayout;
    column->setSpacing(int(Theme::Space::xxs));
    auto* text = new TavikLabel(comment.text(), Theme::body(), Theme::text);
    text->setObjectName(u"commentText"_s);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(text);
    QFont small = Theme::caption();
    small.setPixelSize(std::max(9, small.pixelSize() - 1));
    auto* time = new TavikLabel(timestamp, small, Theme::textMuted);
    time->setObjectName(u"commentTime"_s);
    column->addWidget(time);
    line->addLayout(column, 1);
    auto* remove_ = new TavikIconButton(u"xmark"_s, Theme::textMuted);
    remove_->setObjectName(u"deleteComment"_s);
    remove_->setToolTip(u"코멘트 삭제"_s);
    remove_->setAccessibleName(u"코멘트 삭제"_s);
    QObject::connect(remove_, &QAbstractButton::clicked, row, std::move(remove));
    line->addWidget(remove_, 0, Qt::AlignTop);
    return row;
}

} // namespace

TaskCommentsPopover::TaskCommentsPopover(TaskOperations& operations, std::shared_ptr<TaskModel> task,
                                         QWidget* parent)
    : QFrame(parent, Qt::Popup)
    , m_ops(operations)
    , m_task(std::move(task))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(u"TaskCommentsPopover"_s);
    setFixedWidth(popoverWidth);
    setAutoFillBackground(true);
    setFrameShape(QFrame::StyledPanel);

    auto* column = new QVBoxLayout(this);
    const int pad = int(Theme::Space::xxl);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(int(Theme::Space::lg));

    auto* header = new QHBoxLayout;
    header->addWidget(new TavikIcon(u"text.bubble.fill"_s, 24, Theme::lagoon));
    header->addWidget(new TavikLabel(u"코멘트"_s, Theme::heading(), Theme::text));
    header->addStretch(1);
    m_badge = tavikBadge(QString(), Theme::lagoon);
    header->addWidget(m_badge);
    column->addLayout(header);

    auto* title = new TavikLabel(m_task->title(), Theme::caption(), Theme::textMuted);
    title->setObjectName(u"taskTitle"_s);
    title->setElideMode(Qt::ElideRight);
    column->addWidget(title);
    column->addWidget(new TavikDivider);

    m_empty = new TavikLabel(emptyText, Theme::caption(), Theme::textMuted);
    m_empty->setWordWrap(true);
    m_empty->setContentsMargins(0, int(Theme::Space::xs), 0, int(Theme::Space::xs));
    column->addWidget(m_empty);
    auto* rows = new QWidget;
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(int(Theme::Space::md));
    m_scroll = new QScrollArea;
    m_scroll->setWidget(rows);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setMaximumHeight(listMaxHeight);
    // The list shows the popover's surface beneath it.
    m_scroll->viewport()->setAutoFillBackground(false);
    rows->setAutoFillBackground(false);
    column->addWidget(m_scroll);
    column->addWidget(new TavikDivider);

    m_editor = new QPlainTextEdit;
    m_editor->setObjectName(u"draft"_s);
    m_editor->setFont(Theme::body());
    m_editor->setFixedHeight(64);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setTabChangesFocus(true);
    auto* inset = new TavikInsetSurface(Theme::Space::sm);
    auto* insetLayout = new QVBoxLayout(inset);
    insetLayout->setContentsMargins(int(Theme::Space::sm), int(Theme::Space::sm), int(Theme::Space::sm),
                                    int(Theme::Space::sm));
    insetLayout->addWidget(m_editor);
    column->addWidget(inset);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_add = new TavikPillButton(u"추가"_s, Theme::Tone::primary);
    buttons->addWidget(m_add);
    column->addLayout(buttons);

    connect(m_add, &QAbstractButton::clicked, this, &TaskCommentsPopover::addComment);
    connect(m_editor, &QPlainTextEdit::textChanged, this, &TaskCommentsPopover::refreshButton);
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &TaskCommentsPopover::addComment);
    }
    // Comments added or removed elsewhere show at once.
    connect(&m_ops.context(), &RecordContext::changed, this, [this](const StoreChange& change) {
        if (change.recordClass == &TaskCommentModel::description())
            rebuild();
    });
    applyColors();
    connect(&ThemeController::shared(), &ThemeController::appearanceChanged, this, &TaskCommentsPopover::applyColors);
    rebuild();
    refreshButton();
}

// A popover is its own window: it takes the surface and the editor's colours
// again on each appearance change.
void TaskCommentsPopover::applyColors()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Theme::surface.current());
    setPalette(pal);
    m_editor->setStyleSheet(u"QPlainTextEdit { background: transparent; border: none; color: %1; }"_s.arg(
        Theme::text.current().name(QColor::HexArgb)));
}

TaskCommentsPopover* TaskCommentsPopover::present(TaskOperations& operations, const std::shared_ptr<TaskModel>& task,
                                                  const QRect& anchor, QWidget* parent)
{
    auto* popover = new TaskCommentsPopover(operations, task, parent);
    popover->adjustSize();
    const QSize size = popover->sizeHint().expandedTo(popover->minimumSizeHint());
    // Beside the button, its near edge at the button's leading side; on the
    // other side when the screen has no room.
    QPoint at(anchor.left() - size.width() - 4, anchor.center().y() - size.height() / 2);
    if (QScreen* screen = QGuiApplication::screenAt(anchor.center())) {
        const QRect area = screen->availableGeometry();
        if (at.x() < area.left())
            at.setX(anchor.right() + 4);
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - size.height())));
    }
    popover->move(at);
    popover->show();
    return popover;
}

QString TaskCommentsPopover::timestamp(const QDateTime& at)
{
    return LocaleFormat::pattern(at, u"M/d HH:mm"_s);
}

QList<std::shared_ptr<TaskCommentModel>> TaskCommentsPopover::sortedComments() const
{
    QList<std::shared_ptr<TaskCommentModel>> out;
    for (const auto& c : m_task->comments())
        if (!c->isDeleted())
            out.append(c);
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->createdAt() > b->createdAt(); });
    return out;
}

QStringList TaskCommentsPopover::listedTexts() const
{
    QStringList out;
    for (auto* label : m_scroll->widget()->findChildren<TavikLabel*>(u"commentText"_s))
        out.append(label->text());
    return out;
}

QStringList TaskCommentsPopover::listedTimestamps() const
{
    QStringList out;
    for (auto* label : m_scroll->widget()->findChildren<TavikLabel*>(u"commentTime"_s))
        out.append(label->text());
    return out;
}

void TaskCommentsPopover::addComment()
{
    if (!m_ops.addComment(m_task, m_editor->toPlainText().trimmed()))
        return;
    m_editor->clear();
    m_editor->setFocus();
    rebuild();
}

void TaskCommentsPopover::deleteComment(const std::shared_ptr<TaskCommentModel>& comment)
{
    m_ops.deleteComment(comment);
    rebuild();
}

void TaskCommentsPopover::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    m_editor->setFocus();
}

void TaskCommentsPopover::rebuild()
{
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto comments = sortedComments();
    m_badge->setText(QString::number(comments.size()) + u"개"_s);
    m_empty->setVisible(comments.isEmpty());
    m_scroll->setVisible(!comments.isEmpty());
    const QPointer<TaskCommentsPopover> self(this);
    for (const auto& comment : comments) {
        QWidget* row = commentRow(*comment, timestamp(comment->createdAt()), [self, comment] {
            if (self)
                QMetaObject::invokeMethod(
                    self, [self, comment] { self->deleteComment(comment); }, Qt::QueuedConnection);
        });
        m_rows->addWidget(row);
        row->show(); // counted in the height below at once
    }
    m_rows->addStretch(1);
    // As tall as its rows, up to the cap; then it scrolls.
    m_scroll->widget()->adjustSize();
    m_scroll->setFixedHeight(std::min(listMaxHeight, m_scroll->widget()->sizeHint().height()));
}

void TaskCommentsPopover::refreshButton()
{
    m_add->setEnabled(!m_editor->toPlainText().trimmed().isEmpty());
}
