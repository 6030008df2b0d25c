#include "DomainRow.h"

#include "TavikApp/State/Activity/ActivityListModels.h"
#include "TavikApp/UI/Components/TavikListRow.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/Utils/OutsideText.h"

#include <QPainter>

void DomainRow::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF row(option.rect);
    if (option.state & QStyle::State_MouseOver)
        TavikListRow::paintHighlight(*p, row, TavikListRow::defaultCornerRadius, Theme::leafDeep, 1);
    const QRectF inner = row.adjusted(Theme::Space::md, 0, -Theme::Space::md, 0);
    const QFont font = Theme::body();
    const QFontMetricsF fm(font);
    p->setFont(font);
    const QString total = index.data(DomainTotalsModel::TotalTextRole).toString();
    const qreal totalWidth = fm.horizontalAdvance(total);
    p->setPen(Theme::textMuted.current());
    p->drawText(inner, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, total);
    const QRectF domainRect(inner.left(), inner.top(), qMax<qreal>(0, inner.width() - totalWidth - Theme::Space::md),
                            inner.height());
    p->setPen(Theme::text.current());
    p->drawText(domainRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                fm.elidedText(OutsideText::shown(index.data(DomainTotalsModel::DomainRole).toString()), Qt::ElideRight,
                              domainRect.width()));
    p->restore();
}

QSize DomainRow::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    const QFontMetricsF fm(Theme::body());
    return QSize(0, qCeil(fm.height() + 2 * Theme::Space::sm));
}
