#include "RangePicker.h"

#include "ActivityView.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikSegmentedControl.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>

using namespace Qt::StringLiterals;

RangePicker::RangePicker(QWidget* parent) : QWidget(parent)
{
    setAccessibleName(label());
    setFixedWidth(int(ActivityLayout::rangePickerWidth));
    setFixedHeight(TavikSegmentedControl::barHeight);
    QStringList labels;
    for (const DateFilter filter : allDateFilters())
        labels.append(toRaw(filter));
    // The segments' ids are their indexes, the filters' order.
    m_track = new TavikSegmentedControl(labels);
    m_group = m_track->group();
    segment(DateFilter::today)->setChecked(true);
    connect(m_group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            Q_EMIT changed(DateFilter(id));
    });

    auto* title = new TavikLabel(label(), Theme::caption(), Theme::textMuted);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(Theme::Space::md));
    row->addWidget(title);
    row->addWidget(m_track, 1);
}

QString RangePicker::label()
{
    return u"Range"_s;
}

QAbstractButton* RangePicker::segment(DateFilter filter) const
{
    return m_group->button(int(filter));
}

RangePicker::DateFilter RangePicker::current() const
{
    return DateFilter(m_group->checkedId());
}

void RangePicker::setCurrent(DateFilter filter)
{
    segment(filter)->setChecked(true);
}
