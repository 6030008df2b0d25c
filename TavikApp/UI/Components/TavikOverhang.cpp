#include "TavikOverhang.h"

#include "TavikApp/UI/Components/TavikAccessibility.h"

#include <QEvent>
#include <QPainter>
#include <QSplitter>

TavikOverhang::TavikOverhang(QWidget* owner, Reach reach, Paint paint)
    : m_owner(owner)
    , m_reach(std::move(reach))
    , m_paint(std::move(paint))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    TavikAccessibility::markDecorative(this);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    owner->installEventFilter(this);
    // Goes at once with its owner, also while their parent deletes its children.
    connect(owner, &QObject::destroyed, this, [this] { delete this; });
    adopt();
}

bool TavikOverhang::isAttached() const
{
    return parentWidget() != nullptr;
}

QRect TavikOverhang::ownerRect() const
{
    if (!m_owner)
        return {};
    return QRect(m_owner->geometry().topLeft() - geometry().topLeft(), m_owner->size());
}

void TavikOverhang::adopt()
{
    QWidget* parent = m_owner->parentWidget();
    if (m_owner->isWindow() || qobject_cast<QSplitter*>(parent))
        parent = nullptr;
    if (parent != parentWidget()) {
        // A widget without a parent would be a window of its own.
        setParent(parent);
    }
    if (!parent) {
        hide();
        return;
    }
    follow();
    setVisible(!m_owner->isHidden());
}

void TavikOverhang::follow()
{
    if (!m_owner || !parentWidget())
        return;
    const QRect own = m_owner->geometry();
    const QRect reach = m_reach(QSizeF(own.size())).toAlignedRect().united(QRect(QPoint(), own.size()));
    setGeometry(reach.translated(own.topLeft()));
    // Restacking repaints, so only when something came between.
    const QObjectList& siblings = parentWidget()->children();
    if (siblings.indexOf(this) + 1 != siblings.indexOf(m_owner))
        stackUnder(m_owner);
    update();
}

bool TavikOverhang::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_owner) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ZOrderChange:
            follow();
            break;
        case QEvent::Show:
            if (parentWidget()) {
                follow();
                show();
            }
            break;
        case QEvent::Hide:
        // Hidden before it was ever shown, the owner gets no Hide event.
        case QEvent::HideToParent: hide(); break;
        case QEvent::ParentChange:
            adopt();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TavikOverhang::paintEvent(QPaintEvent*)
{
    if (!m_owner)
        return;
    QPainter painter(this);
    painter.translate(ownerRect().topLeft());
    m_paint(painter, QSizeF(m_owner->size()));
}
