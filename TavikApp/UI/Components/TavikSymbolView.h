#pragma once

#include "TavikApp/UI/Components/AdaptiveColor.h"

#include <QWidget>

// One symbol glyph beside text of a given pixel size, in a token colour.
class TavikSymbolView : public QWidget
{
    Q_OBJECT

public:
    TavikSymbolView(const QString& name, qreal textPixelSize, const AdaptiveColor& color,
                    QWidget* parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString& name);
    AdaptiveColor color() const { return m_color; }
    void setColor(const AdaptiveColor& color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    qreal m_textPixelSize;
    AdaptiveColor m_color;
};
