#pragma once

#include "ActivityReview.h"

#include <QWidget>

class QAbstractButton;
class QButtonGroup;

// The segmented control of the activity range, labelled "Range": one
// segment per range in their order, each showing its raw value; exactly one
// is checked (an exclusive button group).
class RangePicker : public QWidget
{
    Q_OBJECT

public:
    using DateFilter = ActivityReview::DateFilter;

    explicit RangePicker(QWidget* parent = nullptr);

    static QString label();
    QButtonGroup* group() const { return m_group; }
    QAbstractButton* segment(DateFilter filter) const;
    DateFilter current() const;
    void setCurrent(DateFilter filter);

Q_SIGNALS:
    void changed(DateFilter filter);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Segment;

    QButtonGroup* m_group;
    QWidget* m_track;
};
