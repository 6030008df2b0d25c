#pragma once

#include <QWidget>

class QVariantAnimation;

// A turning arc, painted; decoration only (no accessible name). It turns
// while shown.
class TavikSpinner : public QWidget
{
    Q_OBJECT

public:
    explicit TavikSpinner(qreal size, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    qreal m_size;
    qreal m_angle = 0;
    QVariantAnimation* m_turn;
};
