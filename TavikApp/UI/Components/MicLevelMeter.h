#pragma once

#include "TavikApp/UI/Components/AdaptiveColor.h"
#include "TavikApp/Utils/LevelMeterScale.h"

#include <QWidget>

class QVariantAnimation;
class TavikLabel;
class TavikSymbolView;

// Tells the user during a recording whether the microphone picks up speech:
// the current level as a bar tinted by the running average, the average as
// a marker on the same track, a verdict and the level in whole decibels.
// Levels are dBFS (0 loudest); a non-finite level (silence gives -inf) counts
// as the floor, +inf as the top, so neither reaches the text or the bar.
class MicLevelMeter : public QWidget
{
    Q_OBJECT

public:
    static constexpr float floorDb = LevelMeterScale::floorDb;
    static constexpr float topDb = 0;
    static constexpr qreal trackHeight = 8;
    static constexpr qreal markerWidth = 2;
    static constexpr qreal markerHeight = 12;

    explicit MicLevelMeter(float level = floorDb, float average = floorDb, QWidget* parent = nullptr);

    float level() const { return m_level; }
    float average() const { return m_average; }
    void setLevels(float level, float average);

    // NaN and -inf become the floor, +inf the top; finite values pass unchanged.
    static float finite(float db);
    // 0 at the floor and below, 1 at the top and above, linear between.
    static qreal normalized(float db);
    static AdaptiveColor tint(float average);
    static QString label(float level);
    // "%.0f dB" of the level; finite levels beyond the scale are printed as they are.
    static QString levelText(float level);
    static qreal fillWidth(qreal trackWidth, float level);
    // The marker's left edge: its middle at the average, never before the track.
    static qreal markerLeft(qreal trackWidth, float average);

    // The level fill as it is drawn now (it follows a change over 0.1 s).
    qreal shownFill() const { return m_shownFill; }

private:
    class Bar;

    float m_level;
    float m_average;
    qreal m_shownFill = 0;
    Bar* m_bar;
    TavikSymbolView* m_symbol;
    TavikLabel* m_verdict;
    TavikLabel* m_levelText;
    QVariantAnimation* m_animation;
};
