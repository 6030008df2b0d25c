#include "TodayGroupRow.h"

#include "DragChip.h"
#include "TodayTaskRow.h"

#include "TavikApp/UI/Components/TavikPaint.h"
#include "TavikApp/UI/Components/TavikSymbols.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Components/ThemeController.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFontInfo>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

// The representative's row: takes drops of text, lit while one hovers.
class TodayGroupRow::DropFrame : public QWidget
{
public:
    explicit DropFrame(TodayGroupRow* owner) : m_owner(owner)
    {
        setAcceptDrops(true);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (!event->mimeData() || !event->mimeData()->hasText()) {
            event->ignore();
            return;
        }
        // Copy: a move would have the source (an editor, say) cut its text.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        m_owner->setDropTargeted(true);
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
    void dragLeaveEvent(QDragLeaveEvent*) override { m_owner->setDropTargeted(false); }
    void dropEvent(QDropEvent* event) override
    {
        m_owner->setDropTargeted(false);
        const auto id = droppedTaskId(event->mimeData());
        if (!id) {
            event->ignore();
            return;
        }
        event->setDropAction(Qt::CopyAction);
        event->accept();
        Q_EMIT m_owner->mergeRequested(*id);
    }
    void paintEvent(QPaintEvent*) override
    {
        if (!m_owner->m_dropTargeted)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), Theme::Radius::control, Theme::Radius::control);
        p.fillPath(shape, Theme::link.opacity(0.15).current());
    }

private:
    TodayGroupRow* m_owner;
};

// The plain toggle: a chevron and the count text in the lagoon colour.
class TodayGroupRow::ToggleButton : public QAbstractButton
{
public:
    ToggleButton()
    {
        setFont(Theme::caption());
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(&ThemeController::shared(), &ThemeController::appearanceChanged, this, qOverload<>(&QWidget::update));
    }
    QString symbol;

    QSize sizeHint() const override
    {
        const QFontMetrics m(font());
        return {m.height() + int(Theme::Space::xs) + m.horizontalAdvance(text()) + 2, m.height() + 4};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QColor color = Theme::lagoon.current();
        const int side = fontMetrics().height();
        const QRectF glyph(0, (height() - side) / 2.0, side, side);
        TavikSymbols::paint(p, glyph, symbol, color);
        p.setPen(color);
        TavikPaint::drawLine(p, rect().adjusted(side + int(Theme::Space::xs), 0, 0, 0),
                             Qt::AlignLeft | Qt::AlignVCenter, text(), font());
    }
};

TodayGroupRow::TodayGroupRow(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_dropFrame = new DropFrame(this);
    column->addWidget(m_dropFrame);

    m_toggleLine = new QWidget;
    auto* line = new QHBoxLayout(m_toggleLine);
    line->setContentsMargins(int(Theme::Space::section + Theme::Space::xl), 0, 0, 0);
    m_toggle = new ToggleButton;
    line->addWidget(m_toggle);
    line->addStretch(1);
    column->addWidget(m_toggleLine);
    connect(m_toggle, &QAbstractButton::clicked, this, [this] { setExpanded(!m_expanded); });

    m_extrasBox = new QWidget;
    m_extrasLayout = new QVBoxLayout(m_extrasBox);
    m_extrasLayout->setContentsMargins(int(Theme::Space::screen), 0, 0, 0);
    m_extrasLayout->setSpacing(int(Theme::Space::xxs));
    column->addWidget(m_extrasBox);
}

QWidget* TodayGroupRow::dropTarget() const
{
    return m_dropFrame;
}

QAbstractButton* TodayGroupRow::toggleButton() const
{
    return m_toggle;
}

TodayGroupRow::~TodayGroupRow()
{
    if (m_menu)
        m_menu->close();
}

double TodayGroupRow::groupSeconds(const Group& group, const Seconds& seconds)
{
    double sum = 0;
    for (const auto& task : group.allTasks())
        sum += seconds.value(task->id(), 0);
    return sum;
}

double TodayGroupRow::trackedFor(const QUuid& taskId, bool representative) const
{
    return representative ? groupSeconds() : m_seconds.value(taskId, 0);
}

void TodayGroupRow::setGroupAndSeconds(Group group, Seconds seconds)
{
    m_group = std::move(group);
    m_seconds = std::move(seconds);
    const auto& rep = m_group.representative;
    if (m_representative && rep && m_representative->taskId() != rep->id()) {
        retire(m_representative);
        m_representative = nullptr;
    }
    if (rep) {
        if (m_representative) {
            updateRow(m_representative, rep, true);
        } else {
            m_representative = makeRow(rep, true);
            m_dropFrame->layout()->addWidget(m_representative);
            attach(m_representative);
        }
    }
    refreshToggle();
    syncExtras();
}

void TodayGroupRow::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    refreshToggle();
    syncExtras();
}

void TodayGroupRow::refreshToggle()
{
    const qsizetype others = m_group.extras.size();
    m_toggleLine->setVisible(others > 0);
    m_toggle->setText(u"%1개 더 ⋅ 같은 출처"_s.arg(others));
    m_toggle->symbol = m_expanded ? u"chevron.up"_s : u"chevron.down"_s;
    m_toggle->updateGeometry();
    m_toggle->update();
}

void TodayGroupRow::syncExtras()
{
    QList<TodayTaskRow*> old = std::exchange(m_extras, {});
    if (m_expanded) {
        for (const auto& task : m_group.extras) {
            TodayTaskRow* row = nullptr;
            for (qsizetype i = 0; i < old.size(); ++i)
                if (old[i]->taskId() == task->id()) {
                    row = old.takeAt(i);
                    break;
                }
            if (row) {
                updateRow(row, task, false);
            } else {
                row = makeRow(task, false);
                auto* faded = new QGraphicsOpacityEffect(row);
                faded->setOpacity(0.85);
                row->setGraphicsEffect(faded);
                attach(row);
            }
            m_extras.append(row);
        }
    }
    for (TodayTaskRow* row : old)
        retire(row);
    for (TodayTaskRow* row : std::as_const(m_extras))
        m_extrasLayout->removeWidget(row);
    for (TodayTaskRow* row : std::as_const(m_extras))
        m_extrasLayout->addWidget(row);
    m_extrasBox->setVisible(!m_extras.isEmpty());
}

void TodayGroupRow::attach(TodayTaskRow* row)
{
    row->installEventFilter(this);
    row->textBlock()->installEventFilter(this);
    connect(row, &TodayTaskRow::openRequested, this, &TodayGroupRow::openRequested);
}

void TodayGroupRow::retire(TodayTaskRow* row)
{
    row->removeEventFilter(this);
    row->textBlock()->removeEventFilter(this);
    row->hide();
    if (row->parentWidget() && row->parentWidget()->layout())
        row->parentWidget()->layout()->removeWidget(row);
    row->deleteLater();
}

void TodayGroupRow::setDropTargeted(bool targeted)
{
    if (targeted == m_dropTargeted)
        return;
    m_dropTargeted = targeted;
    m_dropFrame->update();
}

QStringList TodayGroupRow::menuItems(const TodayTaskRow* row) const
{
    if (!row)
        return {};
    if (row != m_representative)
        return {u"이 항목 그룹에서 분리"_s};
    QStringList items;
    const bool others = !m_group.extras.isEmpty();
    if (others)
        items.append(u"이 그룹 해제"_s);
    const auto& rep = m_group.representative;
    if ((rep && rep->manualGroupId()) || (others && m_group.source))
        items.append(u"이 항목 그룹에서 분리"_s);
    return items;
}

void TodayGroupRow::showMenu(TodayTaskRow* row, const QPoint& globalPos)
{
    const QStringList items = menuItems(row);
    if (items.isEmpty() || !row->task())
        return;
    if (m_menu)
        m_menu->close();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QUuid id = row->taskId();
    for (const QString& item : items) {
        QAction* action = menu->addAction(item);
        if (item == u"이 그룹 해제"_s) {
            action->setProperty("destructive", true);
            connect(action, &QAction::triggered, this, &TodayGroupRow::dissolveRequested);
        } else {
            connect(action, &QAction::triggered, this, [this, id] { Q_EMIT splitRequested(id); });
        }
    }
    m_menu = menu;
    menu->popup(globalPos);
}

QMimeData* TodayGroupRow::dragPayload(const QUuid& id)
{
    auto* mime = new QMimeData;
    mime->setText(UuidText::format(id));
    return mime;
}

std::optional<QUuid> TodayGroupRow::droppedTaskId(const QMimeData* mime)
{
    if (!mime || !mime->hasText())
        return std::nullopt;
    const QString text = mime->text();
    if (text.isEmpty())
        return std::nullopt;
    static const QRegularExpression lineBreak(u"\r\n|\r|\n"_s);
    return UuidText::parse(text.split(lineBreak).first());
}

void TodayGroupRow::startDrag(TodayTaskRow* row)
{
    if (!row->task())
        return;
    // The drag lives on the application: the rows may be rebuilt while it runs.
    auto* drag = new QDrag(qApp);
    drag->setMimeData(dragPayload(row->taskId()));
    DragChip chip(row->task()->title());
    const QPixmap picture = chip.picture();
    drag->setPixmap(picture);
    drag->setHotSpot(QPoint(int(Theme::Space::md), picture.height() / 2) / picture.devicePixelRatio());
    // A cancelled drag is deleted by the platform's drag itself.
    const QPointer<QDrag> running(drag);
    drag->exec(Qt::CopyAction);
    if (running)
        running->deleteLater();
}

bool TodayGroupRow::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    TodayTaskRow* row = nullptr;
    for (QWidget* w = widget; w && !row; w = w->parentWidget())
        row = qobject_cast<TodayTaskRow*>(w);
    if (!row)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_pressed = watched;
            m_pressedAt = mouse->globalPosition().toPoint();
        }
        break;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_pressed == watched && (mouse->buttons() & Qt::LeftButton)
            && (mouse->globalPosition().toPoint() - m_pressedAt).manhattanLength()
                >= QApplication::startDragDistance()) {
            m_pressed = nullptr;
            startDrag(row);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: m_pressed = nullptr; break;
    case QEvent::ContextMenu:
        if (watched == row) {
            showMenu(row, static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}
