#include "SettingsStepper.h"

#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <limits>

namespace {

// A value kept above the range comes back into it at the first step down:
// to the range's top, not one below the value.
class RangeSpinBox : public QSpinBox
{
public:
    explicit RangeSpinBox(int top) : m_top(top) {}

    void stepBy(int steps) override
    {
        if (steps < 0 && value() > m_top)
            setMaximum(m_top); // holds the value to it, reported once
        else
            QSpinBox::stepBy(steps);
    }

private:
    int m_top;
};

} // namespace

SettingsStepper::SettingsStepper(QString prefix, QString unit, int minimum, int maximum, int step, QWidget* parent)
    : QWidget(parent)
    , m_prefix(std::move(prefix))
    , m_unit(std::move(unit))
    , m_maximum(maximum)
    , m_label(new TavikLabel({}, Theme::body(), Theme::text))
    , m_spin(new RangeSpinBox(maximum))
{
    m_spin->setRange(minimum, maximum);
    m_spin->setSingleStep(step);
    m_spin->setAccelerated(false);
    // Moved by its arrows and keys only: a typed number would skip the steps.
    if (auto* edit = m_spin->findChild<QLineEdit*>())
        edit->setReadOnly(true);
    m_spin->setAccessibleName(m_prefix.trimmed());
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(int(Theme::Space::md));
    layout->addWidget(m_label, 1);
    layout->addWidget(m_spin);
    connect(m_spin, &QSpinBox::valueChanged, this, [this](int value) {
        updateLabel();
        Q_EMIT stepped(value);
    });
    updateLabel();
}

void SettingsStepper::setShownValue(qint64 stored)
{
    const QSignalBlocker blocker(m_spin);
    const int top =
        m_keepsAbove ? int(std::clamp<qint64>(stored, m_maximum, std::numeric_limits<int>::max())) : m_maximum;
    m_spin->setMaximum(top);
    m_spin->setValue(int(std::clamp<qint64>(stored, m_spin->minimum(), top)));
    updateLabel();
}

int SettingsStepper::value() const
{
    return m_spin->value();
}

QString SettingsStepper::labelText() const
{
    return m_label->text();
}

void SettingsStepper::stepBy(int steps)
{
    m_spin->stepBy(steps);
}

void SettingsStepper::updateLabel()
{
    m_label->setText(m_prefix + QString::number(m_spin->value()) + m_unit);
}
