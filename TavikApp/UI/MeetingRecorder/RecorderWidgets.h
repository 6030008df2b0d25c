#pragma once

#include <QAbstractButton>
#include <QList>
#include <QWidget>

class QVariantAnimation;
class TavikBadge;

// The round stop button of a running recording: a ring that swings between
// 0.95 and 1.05 of its size (ease in and out over 1.2 s each way) while the
// button is shown, a filled disc and the stop symbol.
class StopButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit StopButton(QWidget* parent = nullptr);

    // Whether the ring swings (true while shown).
    bool pulse() const { return m_pulse; }
    qreal ringScale() const { return m_scale; }
    bool isAnimating() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool m_pulse = false;
    qreal m_scale = 0.95;
    QVariantAnimation* m_swing;
};

// Three steps of the processing after a recording, "전사 중" › "회의록 작성" ›
// "완료": the active one at full opacity, the others at 0.35.
class PipelineStepper : public QWidget
{
    Q_OBJECT

public:
    static constexpr qreal dimmed = 0.35;

    explicit PipelineStepper(QWidget* parent = nullptr);

    static qreal opacity(int step, int active) { return step == active ? 1.0 : dimmed; }
    int active() const { return m_active; }
    void setActive(int active);
    qreal stepOpacity(int step) const;
    TavikBadge* step(int index) const { return m_steps.value(index); }

private:
    int m_active = 0;
    QList<TavikBadge*> m_steps;
};
