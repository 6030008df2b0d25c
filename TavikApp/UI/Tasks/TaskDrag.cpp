#include "TaskDrag.h"

#include "TavikApp/Utils/Scheduler.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QAbstractScrollArea>
#include <QDrag>
#include <QMimeData>
#include <QScrollBar>
#include <algorithm>

using namespace Qt::StringLiterals;

const QString TaskDrag::mimeType = u"application/x-tavik-task-id"_s;

QMimeData* TaskDrag::mimeData(const QUuid& id)
{
    auto* data = new QMimeData;
    data->setData(mimeType, UuidText::format(id).toUtf8());
    return data;
}

std::optional<QUuid> TaskDrag::carriedId(const QMimeData* data)
{
    if (!data || !data->hasFormat(mimeType))
        return std::nullopt;
    return UuidText::parse(QString::fromUtf8(data->data(mimeType)));
}

void TaskDrag::setDragged(std::optional<QUuid> id)
{
    if (id == m_draggedTaskId)
        return;
    m_draggedTaskId = std::move(id);
    Q_EMIT draggedTaskIdChanged();
}

Qt::DropAction TaskDrag::exec(QWidget* source, const QUuid& id, const QPixmap& picture, const QPoint& hotSpot)
{
    setDragged(id);
    const QPointer<TaskDrag> self(this);
    auto* drag = new QDrag(source);
    drag->setMimeData(mimeData(id));
    if (!picture.isNull()) {
        drag->setPixmap(picture);
        drag->setHotSpot(hotSpot);
    }
    const Qt::DropAction action = drag->exec(Qt::MoveAction);
    if (self)
        self->setDragged(std::nullopt);
    return action;
}

QPoint TaskDrag::edgeStep(const QSize& size, const QPoint& pos, int margin, int maxStep)
{
    const auto axis = [&](int p, int length) {
        if (length <= 2 * margin)
            return 0;
        const auto speed = [&](int distance) {
            return std::max(1, maxStep * (margin - std::max(0, distance)) / margin);
        };
        if (p < margin)
            return -speed(p);
        if (p > length - margin)
            return speed(length - p);
        return 0;
    };
    return {axis(pos.x(), size.width()), axis(pos.y(), size.height())};
}

TaskDrag::EdgeScroller::EdgeScroller(QAbstractScrollArea* area) : QObject(area), m_area(area) {}

void TaskDrag::EdgeScroller::update(const QPoint& pos)
{
    m_step = edgeStep(m_area->viewport()->size(), pos);
    if (m_step.isNull()) {
        stop();
        return;
    }
    if (!m_job)
        m_job = Scheduler::instance().repeating(u"TaskDrag.edgeScroll"_s, std::chrono::milliseconds(16), this,
                                                [this] { tick(); });
}

void TaskDrag::EdgeScroller::stop()
{
    if (m_job)
        m_job->cancel();
    m_job = nullptr;
    m_step = {};
}

bool TaskDrag::EdgeScroller::isScrolling() const
{
    return m_job && m_job->isActive();
}

void TaskDrag::EdgeScroller::tick()
{
    QScrollBar* h = m_area->horizontalScrollBar();
    QScrollBar* v = m_area->verticalScrollBar();
    h->setValue(h->value() + m_step.x());
    v->setValue(v->value() + m_step.y());
}
