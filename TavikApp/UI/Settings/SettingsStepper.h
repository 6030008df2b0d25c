#pragma once

#include <QWidget>

class QSpinBox;
class TavikLabel;

// A stepper of the settings: its label ("최소 세션: 5초") beside a spin box
// whose text cannot be typed into, moving by its step within its range. A
// stored value outside the range shows held to it, unless the stepper keeps
// values above its maximum; only a step that changes the shown value is
// reported.
class SettingsStepper : public QWidget
{
    Q_OBJECT

public:
    SettingsStepper(QString prefix, QString unit, int minimum, int maximum, int step, QWidget* parent = nullptr);

    // Shows `stored` (held to the range) without reporting it.
    void setShownValue(qint64 stored);
    // For a value the program applies as it is above the maximum: such a
    // value shows as it is, a step up changes nothing, and a step down
    // gives the maximum.
    void setKeepsValuesAbove(bool keeps) { m_keepsAbove = keeps; }
    int value() const;
    QString labelText() const;
    QSpinBox* spinBox() const { return m_spin; }
    // One step up (positive) or down, as the arrows do.
    void stepBy(int steps);

Q_SIGNALS:
    void stepped(int value);

private:
    void updateLabel();

    QString m_prefix;
    QString m_unit;
    int m_maximum;
    bool m_keepsAbove = false;
    TavikLabel* m_label;
    QSpinBox* m_spin;
};
