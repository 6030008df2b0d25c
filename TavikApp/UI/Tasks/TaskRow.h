#pragma once

#include "TavikApp/UI/Components/AdaptiveColor.h"

#include <QDateTime>
#include <QStyledItemDelegate>
#include <QUrl>
#include <memory>
#include <optional>

class ActivitySessionModel;
class TaskListModel;
class TaskModel;
class TaskSelection;

// Draws every row of the task list: section and group headers, empty rows
// and task rows. A task row is one line: completion button, title and meta
// line, tracked time against the estimate, then the move, source-link,
// comments, delete and tracking buttons. A row too narrow for the meta line
// whole beside the time (the list at the window's least width) puts the
// buttons on the title's line and the meta line beneath across the row, the
// time at its end; the row keeps its height. One layout function gives each
// element its rectangle, symbol, tint, label and help; painting, clicks,
// help and the row's accessible text all read that.
class TaskRow : public QStyledItemDelegate
{
    Q_OBJECT

public:
    enum class Element { completion, title, meta, priority, time, move, link, comments, remove, tracking };

    struct Item
    {
        Element element;
        QRectF rect;
        QString symbol; // buttons, the meta label and the time block
        AdaptiveColor tint;
        QString label; // accessible label; the text for title, meta and time
        QString help;  // hover help; empty for none
        bool isButton() const;
    };

    // What the row shows beside the record itself.
    struct Facts
    {
        bool active = false;
        double trackedSeconds = 0;
        QDateTime todayEnd;
    };

    static constexpr int taskHeight = 52;
    static constexpr int sectionHeight = 40;
    static constexpr int groupHeight = 34;
    static constexpr int emptyHeight = 24;
    static constexpr qreal buttonSize = 28;

    // The merged time of the task's own sessions (taskId equal; filtered ones too).
    static double trackedSeconds(const TaskModel& task, const QList<std::shared_ptr<ActivitySessionModel>>& sessions);
    // The first line's "https://" link (case-sensitive) cut at the first
    // blank, when it parses with a host; else the next line's.
    static std::optional<QUrl> sourceURL(const std::optional<QString>& notes);
    // Someday, or due at or after `todayEnd`.
    static bool isLater(const TaskModel& task, const QDateTime& todayEnd);

    static QList<Item> layout(const QRectF& rect, const TaskModel& task, const Facts& facts);
    // The labels in order: what a screen reader says for the row.
    static QString accessibleText(const QList<Item>& items);

    TaskRow(TaskListModel& model, TaskSelection& selection, QObject* parent = nullptr);

    Facts factsOf(const TaskModel& task) const;
    // The task row's items at `rect` (view coordinates).
    QList<Item> itemsAt(const QRect& rect, const TaskModel& task) const;

    // The button's action; `view` hosts the row (dialogs, popover),
    // `buttonRect` its rectangle in the view's viewport.
    void activate(Element element, const std::shared_ptr<TaskModel>& task, QWidget* view, const QRect& buttonRect);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    void paintTask(QPainter& p, const QStyleOptionViewItem& option, const TaskModel& task) const;

    TaskListModel& m_model;
    TaskSelection& m_selection;
};
