#pragma once

#include "TavikApp/State/Today/TodayData.h"

#include <QHash>
#include <QMenu>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QMimeData;
class QVBoxLayout;
class TodayTaskRow;

// What the dashboard's two grouped rows share: the representative's row
// with the whole group's time, the toggle line "<n>개 더 ⋅ 같은 출처" that
// folds the other members out, the drag of any member's task (its id as
// plain text, a DragChip under the pointer), the drop on the representative
// only, and the split and dissolve menus. The rows only report these
// gestures; the panel makes the record changes. A group of one is the same
// row with no toggle line.
class TodayGroupRow : public QWidget
{
    Q_OBJECT

public:
    using Group = TodayData::TaskGroup;
    using Seconds = QHash<QUuid, double>;

    ~TodayGroupRow() override;

    const Group& group() const { return m_group; }
    const Seconds& secondsByTask() const { return m_seconds; }
    // The sum over the group's tasks, a task without an entry counting 0.
    static double groupSeconds(const Group& group, const Seconds& seconds);
    double groupSeconds() const { return groupSeconds(m_group, m_seconds); }

    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    bool dropTargeted() const { return m_dropTargeted; }

    // The representative's row inside its drop target.
    TodayTaskRow* representativeRow() const { return m_representative; }
    QWidget* dropTarget() const;
    // The other members' rows while expanded, in the group's order.
    QList<TodayTaskRow*> extraRows() const { return m_extras; }
    QWidget* toggleLine() const { return m_toggleLine; }
    QAbstractButton* toggleButton() const;

    // The items of a member row's context menu, in order (none: no menu).
    QStringList menuItems(const TodayTaskRow* row) const;
    // The context menu shown now, if any.
    QMenu* openMenu() const { return m_menu; }

    // The text item a drag of `id` carries.
    static QMimeData* dragPayload(const QUuid& id);
    // The task a drop names: its first line, when that is a whole identifier.
    static std::optional<QUuid> droppedTaskId(const QMimeData* mime);

Q_SIGNALS:
    void openRequested(const QUuid& taskId);
    // A task was dropped on the representative: its id.
    void mergeRequested(const QUuid& draggedId);
    void splitRequested(const QUuid& taskId);
    void dissolveRequested();

protected:
    explicit TodayGroupRow(QWidget* parent);

    // New group and times: rows kept by task, redrawn in place.
    void setGroupAndSeconds(Group group, Seconds seconds);
    // The time a member row shows: the group's on the representative.
    double trackedFor(const QUuid& taskId, bool representative) const;
    virtual TodayTaskRow* makeRow(const std::shared_ptr<TaskModel>& task, bool representative) = 0;
    virtual void updateRow(TodayTaskRow* row, const std::shared_ptr<TaskModel>& task, bool representative) = 0;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class DropFrame;
    class ToggleButton;

    void syncExtras();
    void attach(TodayTaskRow* row);
    void retire(TodayTaskRow* row);
    void refreshToggle();
    void setDropTargeted(bool targeted);
    void startDrag(TodayTaskRow* row);
    void showMenu(TodayTaskRow* row, const QPoint& globalPos);

    Group m_group;
    Seconds m_seconds;
    bool m_expanded = false;
    bool m_dropTargeted = false;
    DropFrame* m_dropFrame;
    TodayTaskRow* m_representative = nullptr;
    QWidget* m_toggleLine;
    ToggleButton* m_toggle;
    QWidget* m_extrasBox;
    QVBoxLayout* m_extrasLayout;
    QList<TodayTaskRow*> m_extras;
    QPointer<QMenu> m_menu;
    QPointer<QObject> m_pressed;
    QPoint m_pressedAt;
};
