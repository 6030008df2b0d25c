#include "TavikSegmentedControl.h"

#include "TavikApp/UI/Components/TavikFocusRing.h"
#include "TavikApp/UI/Components/TavikPaint.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QPainter>

// One segment: a capsule of its own while checked, its text otherwise.
class TavikSegmentedControl::Segment : public QAbstractButton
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
        setFixedHeight(barHeight - 2 * int(trackInset));
    }

    QSize sizeHint() const override
    {
        const QFontMetrics fm(font(true));
        return QSize(fm.horizontalAdvance(text()) + 2 * int(Theme::Space::lg), barHeight - 2 * int(trackInset));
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
        else if (underMouse() && isEnabled())
            TavikPaint::roundedSurface(p, shape, r, Theme::leafDeep.opacity(0.08).current(), Qt::transparent);
        if (!isEnabled())
            p.setOpacity(0.45);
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

TavikSegmentedControl::TavikSegmentedControl(const QStringList& labels, QWidget* parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this))
{
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_group->setExclusive(true);
    auto* segments = new QHBoxLayout(this);
    segments->setContentsMargins(int(trackInset), int(trackInset), int(trackInset), int(trackInset));
    segments->setSpacing(0);
    for (const QString& label : labels) {
        auto* segment = new Segment(label);
        m_group->addButton(segment, int(m_group->buttons().size()));
        segments->addWidget(segment);
    }
}

QAbstractButton* TavikSegmentedControl::segment(int index) const
{
    return m_group->button(index);
}

int TavikSegmentedControl::count() const
{
    return int(m_group->buttons().size());
}

void TavikSegmentedControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    TavikPaint::roundedSurface(p, track, track.height() / 2, Theme::creamDeep.opacity(0.45).current(),
                               Theme::border.current());
}
