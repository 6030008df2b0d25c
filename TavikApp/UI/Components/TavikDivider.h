#pragma once

#include <QWidget>

// A one-point hairline across the offered width, `inset` short of each end.
class TavikDivider : public QWidget
{
    Q_OBJECT

public:
    explicit TavikDivider(qreal inset = 0, QWidget* parent = nullptr);

    qreal inset() const { return m_inset; }
    // The line as drawn at the present width.
    QRectF line() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_inset;
};
