#pragma once

#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QUuid>
#include <optional>

class QAbstractScrollArea;
class QMimeData;
class QWidget;
class ScheduledJob;

// The drag of one task (board cards, list rows): Qt's own QDrag with data
// of a type of ours carrying the task's id. A drop moves the task its own
// data names; `draggedTaskId` shows the drag in progress and is cleared
// whenever a drag ends, however it ends.
class TaskDrag : public QObject
{
    Q_OBJECT

public:
    static const QString mimeType;

    explicit TaskDrag(QObject* parent = nullptr) : QObject(parent) {}

    static QMimeData* mimeData(const QUuid& id);
    // The id a drag carries; none for data of any other kind.
    static std::optional<QUuid> carriedId(const QMimeData* data);

    const std::optional<QUuid>& draggedTaskId() const { return m_draggedTaskId; }

    // Runs the drag of `id` from `source` until it ends (dropped, released
    // outside any target, or Esc); the action the target took.
    Qt::DropAction exec(QWidget* source, const QUuid& id, const QPixmap& picture = {}, const QPoint& hotSpot = {});

    // Scrolls an area while a drag hovers near its edges: each tick moves it
    // by `step` of the last position seen, until `stop`.
    class EdgeScroller;
    // How far to scroll per tick for a pointer at `pos` in a viewport of
    // `size`: towards an edge closer than `margin`, faster the closer it is.
    static QPoint edgeStep(const QSize& size, const QPoint& pos, int margin = 48, int maxStep = 24);

Q_SIGNALS:
    void draggedTaskIdChanged();

private:
    void setDragged(std::optional<QUuid> id);
    std::optional<QUuid> m_draggedTaskId;
};

class TaskDrag::EdgeScroller : public QObject
{
    Q_OBJECT

public:
    explicit EdgeScroller(QAbstractScrollArea* area);

    // `pos` in the area's viewport.
    void update(const QPoint& pos);
    void stop();
    bool isScrolling() const;

private:
    void tick();

    QAbstractScrollArea* m_area;
    QPoint m_step;
    QPointer<ScheduledJob> m_job;
};
