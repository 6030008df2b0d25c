#include "RecordingRow.h"

#include "MeetingTexts.h"
#include "TavikApp/Models/MeetingRecordingModel.h"
#include "TavikApp/Models/Store/RecordListModel.h"
#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikIcon.h"
#include "TavikApp/UI/Components/TavikPaint.h"
#include "TavikApp/UI/Components/TavikSymbols.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/Utils/OutsideText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

using namespace Qt::StringLiterals;

namespace {

QFont titleFont()
{
    return Theme::font(Theme::TextStyle::body, Theme::Design::rounded, QFont::Medium);
}

QFont badgeFont()
{
    return Theme::font(Theme::TextStyle::caption, Theme::Design::rounded, QFont::DemiBold);
}

qreal badgeHeight()
{
    return QFontMetricsF(badgeFont()).height() + 2 * TavikBadge::verticalPadding;
}

qreal infoHeight()
{
    return qMax(QFontMetricsF(Theme::caption()).height(), badgeHeight());
}

// Paints a badge with its left edge at x, centred on `middle`; its width.
qreal paintBadge(QPainter& p, qreal x, qreal middle, const RecordingRow::Mark& mark)
{
    const QFont font = badgeFont();
    const QStaticText& text = TavikPaint::line(mark.text, font);
    const QSizeF size = text.size();
    // On whole pixels, so its surface is blitted from the cache.
    const QRectF r(QRect(qRound(x), qRound(middle - badgeHeight() / 2),
                         qCeil(size.width() + 2 * TavikBadge::horizontalPadding), qRound(badgeHeight())));
    TavikPaint::roundedSurface(p, r, Theme::Radius::pill, mark.color.opacity(0.16).current(),
                               mark.color.opacity(0.28).current());
    p.setFont(font);
    p.setPen(Theme::text.current());
    p.drawStaticText(QPointF(r.left() + TavikBadge::horizontalPadding, r.center().y() - size.height() / 2), text);
    return r.width();
}

} // namespace

QList<RecordingRow::Mark> RecordingRow::marks(const MeetingRecordingModel& recording)
{
    QList<Mark> result;
    const auto minutes = recording.minutes();
    const auto transcript = recording.transcript();
    if (minutes && !minutes->isEmpty())
        result.append({u"회의록 ✓"_s, Theme::success});
    else if (transcript && !transcript->isEmpty())
        result.append({u"전사 ✓"_s, Theme::lagoon});
    if (hasAudioFile(recording))
        result.append({u"음성 ✓"_s, Theme::honey});
    return result;
}

double RecordingRow::effectiveDuration(const MeetingRecordingModel& recording)
{
    return MeetingTexts::effectiveDuration(recording);
}

QString RecordingRow::formatDuration(double seconds)
{
    return MeetingTexts::minutesAndSeconds(seconds);
}

QStringList RecordingRow::infoTexts(const MeetingRecordingModel& recording)
{
    return {MeetingTexts::dayAndTime(recording.startedAt()), u"·"_s, formatDuration(effectiveDuration(recording))};
}

int RecordingRow::height()
{
    const qreal text = QFontMetricsF(titleFont()).height() + Theme::Space::xxs + infoHeight();
    return int(std::ceil(2 * padding + qMax(iconSize, text)));
}

void RecordingRow::paint(QPainter& p, const QRectF& rect, const MeetingRecordingModel& recording, bool hovered)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = Theme::surface.current();
    if (hovered)
        fill = fill.lighter(104);
    TavikPaint::roundedSurface(p, rect, Theme::Radius::card, fill, Theme::border.current());

    const QRectF inner = rect.adjusted(padding, padding, -padding, -padding);
    TavikIcon::paint(p, QPointF(qRound(inner.left()), qRound(inner.center().y() - iconSize / 2)), iconSize,
                     u"waveform"_s, Theme::lagoon.current());

    const qreal chevron = QFontMetricsF(Theme::body()).height();
    TavikSymbols::paint(p, QRectF(inner.right() - chevron, inner.center().y() - chevron / 2, chevron, chevron),
                        u"chevron.right", Theme::textMuted.current());

    const qreal left = inner.left() + iconSize + Theme::Space::xl;
    const qreal right = inner.right() - chevron - Theme::Space::xl;
    const QFontMetricsF titleMetrics(titleFont());
    const qreal block = titleMetrics.height() + Theme::Space::xxs + infoHeight();
    qreal y = inner.center().y() - block / 2;

    // Each text is laid out once and kept: a repaint only draws the glyphs.
    const QFont title = titleFont();
    p.setFont(title);
    p.setPen(Theme::text.current());
    const QStaticText& titleLine =
        TavikPaint::elidedLine(OutsideText::shown(MeetingTexts::rowTitle(recording)), title, right - left);
    p.drawStaticText(QPointF(left, y + (titleMetrics.height() - titleLine.size().height()) / 2), titleLine);
    y += titleMetrics.height() + Theme::Space::xxs;

    const qreal middle = y + infoHeight() / 2;
    qreal x = left;
    const QFont caption = Theme::caption();
    p.setFont(caption);
    p.setPen(Theme::textMuted.current());
    for (const QString& text : infoTexts(recording)) {
        const QStaticText& info = TavikPaint::line(text, caption);
        const QSizeF size = info.size();
        p.drawStaticText(QPointF(x, middle - size.height() / 2), info);
        x += size.width() + Theme::Space::md;
    }
    for (const Mark& mark : marks(recording))
        x += paintBadge(p, x, middle, mark) + Theme::Space::md;
    p.restore();
}

void RecordingRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const RecordListModel*>(index.model());
    if (!model)
        return;
    const auto& record = model->recordAt(index.row());
    const QRectF row = QRectF(option.rect).adjusted(0, 0, 0, -gap);
    RecordingRow::paint(*painter, row, static_cast<const MeetingRecordingModel&>(*record),
                        option.state & QStyle::State_MouseOver);
}

QSize RecordingRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return {option.rect.width(), RecordingRow::height() + gap};
}
