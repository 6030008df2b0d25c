#include "ReviewColumn.h"

#include "TavikApp/UI/Components/TavikFocusRing.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QFocusEvent>

#include <QPainter>

void ReviewColumn::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::surfaceSoft.current());
}

ReviewList::ReviewList() = default;

bool ReviewList::outlinesCurrent(const QWidget* widget)
{
    const auto* list = qobject_cast<const ReviewList*>(widget);
    return list && list->showsFocusRing();
}

void ReviewList::focusInEvent(QFocusEvent* event)
{
    m_keyboardFocus =
        TavikFocusRing::showsFor(event->reason(), m_keyboardFocus) && event->reason() != Qt::OtherFocusReason;
    QListView::focusInEvent(event);
}

void ReviewList::keyPressEvent(QKeyEvent* event)
{
    m_keyboardFocus = true;
    QListView::keyPressEvent(event);
    viewport()->update();
}

void ReviewList::mousePressEvent(QMouseEvent* event)
{
    m_keyboardFocus = false;
    QListView::mousePressEvent(event);
}

ReviewList* makeReviewList()
{
    auto* view = new ReviewList;
    view->setFrameShape(QFrame::NoFrame);
    view->setAutoFillBackground(false);
    view->viewport()->setAutoFillBackground(false);
    view->setUniformItemSizes(true);
    view->setMouseTracking(true);
    view->viewport()->setAttribute(Qt::WA_Hover);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSpacing(int(Theme::Space::xxs));
    return view;
}
