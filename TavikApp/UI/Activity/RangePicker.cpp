#include "RangePicker.h"

#include "ActivityView.h"
#include "TavikApp/UI/Components/TavikFocusRing.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPaint.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kTrackInset = 2;
constexpr int kHeight = 30;

} // namespace

// One segment: a capsule of its own while checked, its text otherwise.
class RangePicker::Segment : public QAbstractButton
{
public:
    explicit Segment(const QString& text)
    {
        setText(text);
        setAccessibleName(text);
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(kHeight - 2 * int(kTrackInset));
    }

    QSize sizeHint() const override
    {
        const QFontMetrics fm(font(true));
        return QSize(fm.horizontalAdvance(text()) + 2 * int(Theme::Space::lg), kHeight - 2 * int(kTrackInset));
    }

protected:
    static QFont font(bool checked)
    {
        return Theme::font(Theme::TextStyle::caption, Theme::Design::rounded, checked ? QFont::Bold : QFont::DemiBold);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal r = shape.height() / 2;
        if (isChecked())
            TavikPaint::roundedSurface(p, shape, r, Theme::leafDeep.opacity(0.2).current(),
                                       Theme::leafDeep.opacity(0.45).current());
        else if (underMouse())
            TavikPaint::roundedSurface(p, shape, r, Theme::leafDeep.opacity(0.08).current(), Qt::transparent);
        p.setFont(font(isChecked()));
        p.setPen((isChecked() ? Theme::text : Theme::textMuted).current());
        p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine,
                   QFontMetrics(p.font()).elidedText(text(), Qt::ElideRight, width() - 4));
        if (hasFocus() && m_keyboardFocus) {
            const qreal in = TavikFocusRing::reach;
            TavikFocusRing::paint(p, shape.adjusted(in, in, -in, -in), r - in);
        }
    }

    void focusInEvent(QFocusEvent* event) override
    {
        QAbstractButton::focusInEvent(event);
        m_keyboardFocus = TavikFocusRing::showsFor(event->reason(), m_keyboardFocus);
        update();
    }

private:
    bool m_keyboardFocus = false;
};

RangePicker::RangePicker(QWidget* parent) : QWidget(parent), m_group(new QButtonGroup(this)), m_track(new QWidget)
{
    setAccessibleName(label());
    setFixedWidth(int(ActivityLayout::rangePickerWidth));
    setFixedHeight(kHeight);
    m_group->setExclusive(true);

    auto* segments = new QHBoxLayout(m_track);
    segments->setContentsMargins(int(kTrackInset), int(kTrackInset), int(kTrackInset), int(kTrackInset));
    segments->setSpacing(0);
    for (const DateFilter filter : allDateFilters()) {
        auto* segment = new Segment(toRaw(filter));
        m_group->addButton(segment, int(filter));
        segments->addWidget(segment);
    }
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

void RangePicker::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(m_track->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    TavikPaint::roundedSurface(p, track, track.height() / 2, Theme::creamDeep.opacity(0.45).current(),
                               Theme::border.current());
}
