#pragma once

#include "TavikApp/State/Activity/ActivityReview.h"

#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class TavikSegmentedControl;

// The segmented control of the activity range, labelled "Range": one
// segment per range in their order, each showing its raw value; exactly one
// is checked (an exclusive button group). The design system's
// TavikSegmentedControl.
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

private:
    QButtonGroup* m_group;
    TavikSegmentedControl* m_track;
};
