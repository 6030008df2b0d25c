#include "ReviewColumn.h"

#include "TavikApp/UI/Components/Theme.h"

#include <QListView>
#include <QPainter>

void ReviewColumn::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::surfaceSoft.current());
}

QListView* makeReviewList()
{
    auto* view = new QListView;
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
