#pragma once

#include "TavikApp/UI/Components/AdaptiveColor.h"

#include <QList>
#include <QStyledItemDelegate>

class MeetingRecordingModel;
class QPainter;

// One record of the meetings history, painted: the waveform tile, the title
// line, the start, the length and the marks, and a chevron, on an inset
// surface. Texts are drawn as plain text.
class RecordingRow
{
public:
    struct Mark
    {
        QString text;
        AdaptiveColor color;
        bool operator==(const Mark&) const = default;
    };

    static constexpr qreal padding = 12;
    static constexpr qreal iconSize = 32;

    // "회의록 ✓" (minutes present, even blank) or else "전사 ✓" (a
    // transcript), then "음성 ✓" when the audio file exists (asked now).
    static QList<Mark> marks(const MeetingRecordingModel& recording);
    static double effectiveDuration(const MeetingRecordingModel& recording);
    static QString formatDuration(double seconds);
    // The information line's texts before the marks: start, "·", length.
    static QStringList infoTexts(const MeetingRecordingModel& recording);

    static int height();
    static void paint(QPainter& painter, const QRectF& rect, const MeetingRecordingModel& recording, bool hovered);
};

// Paints each row of a list of meeting records (a RecordListModel of
// MeetingRecordingModel) as a RecordingRow, a gap below it.
class RecordingRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int gap = 8;
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
