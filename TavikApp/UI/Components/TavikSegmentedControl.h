#pragma once

#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;

// The design system's segmented control: a rounded track holding one
// segment per choice, in order; a checked segment is a leaf-tinted capsule
// of its own with bold text, so the choice shows in light and dark alike.
// The segments are checkable buttons of one group (exclusive by default;
// ids are their indexes). Each takes focus from Tab and shows the ring for
// keyboard focus.
class TavikSegmentedControl : public QWidget
{
    Q_OBJECT

public:
    static constexpr qreal trackInset = 2;
    static constexpr int barHeight = 30;

    explicit TavikSegmentedControl(const QStringList& labels, QWidget* parent = nullptr);

    QButtonGroup* group() const { return m_group; }
    QAbstractButton* segment(int index) const;
    int count() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class Segment;

    QButtonGroup* m_group;
};
