#pragma once

#include <QWidget>

class QSpinBox;
class TavikLabel;

// A stepper of the settings: its label ("최소 세션: 5초") beside a spin box
// whose text cannot be typed into, moving by its step within its range. A
// stored value outside the range shows held to it; only a step that changes
// the shown value is reported.
class SettingsStepper : public QWidget
{
    Q_OBJECT

public:
    SettingsStepper(QString prefix, QString unit, int minimum, int maximum, int step, QWidget* parent = nullptr);

    // Shows `stored` (held to the range) without reporting it.
    void setShownValue(qint64 stored);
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
    TavikLabel* m_label;
    QSpinBox* m_spin;
};
