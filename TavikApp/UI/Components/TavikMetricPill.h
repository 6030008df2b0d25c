#pragma once

#include "TavikApp/UI/Components/AdaptiveColor.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QWidget>

class TavikLabel;

// A small tinted tile showing one figure: a caption above a value, both
// verbatim. The value keeps to one line and is cut with "…" when narrow;
// the caption may wrap.
class TavikMetricPill : public QWidget
{
    Q_OBJECT

public:
    TavikMetricPill(const QString& label, const QString& value, const AdaptiveColor& tint = Theme::leafDeep,
                    QWidget* parent = nullptr);

    AdaptiveColor tint() const { return m_tint; }
    TavikLabel* captionLabel() const { return m_label; }
    TavikLabel* valueLabel() const { return m_value; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AdaptiveColor m_tint;
    TavikLabel* m_label;
    TavikLabel* m_value;
};
