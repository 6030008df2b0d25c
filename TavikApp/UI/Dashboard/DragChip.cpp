#include "DragChip.h"

#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikSymbolView.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QFontInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

DragChip::DragChip(const QString& title, QWidget* parent) : QWidget(parent)
{
    setObjectName(u"DragChip"_s);
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    const int h = int(Theme::Space::md), v = int(Theme::Space::xs);
    row->setContentsMargins(h, v, h, v);
    row->setSpacing(int(Theme::Space::xs));
    row->addWidget(
        new TavikSymbolView(u"rectangle.stack.fill"_s, QFontInfo(Theme::caption()).pixelSize(), Theme::text));
    m_title = new TavikLabel(title, Theme::caption(), Theme::text);
    m_title->setElideMode(Qt::ElideRight);
    m_title->setMaximumWidth(maxTitleWidth);
    m_title->setVisible(!title.isEmpty());
    row->addWidget(m_title);
    adjustSize();
}

QPixmap DragChip::picture()
{
    ensurePolished();
    adjustSize();
    return grab();
}

void DragChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Theme::Radius::control, Theme::Radius::control);
    p.fillPath(shape, Theme::appBackground().current());
    p.setPen(QPen(Theme::link.current(), 1));
    p.drawPath(shape);
}
