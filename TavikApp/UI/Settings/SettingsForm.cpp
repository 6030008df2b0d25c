#include "SettingsForm.h"

#include "TavikApp/UI/Components/TavikInsetSurface.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace SettingsForm {

QWidget* section(const QString& header, const QList<QWidget*>& rows)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(int(Theme::Space::md));
    if (!header.isEmpty()) {
        QFont font = Theme::caption();
        font.setWeight(QFont::DemiBold);
        layout->addWidget(new TavikLabel(header, font, Theme::textMuted));
    }
    auto* body = new TavikInsetSurface(TavikInsetSurface::defaultPadding, Theme::surfaceSoft);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setSpacing(int(Theme::Space::section));
    for (QWidget* item : rows)
        bodyLayout->addWidget(item);
    layout->addWidget(body);
    return box;
}

QWidget* row(const QList<QWidget*>& items, qreal spacing)
{
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(int(spacing));
    for (QWidget* item : items) {
        if (item)
            layout->addWidget(item);
        else
            layout->addStretch(1);
    }
    return box;
}

QWidget* column(const QList<QWidget*>& items, qreal spacing)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(int(spacing));
    for (QWidget* item : items)
        layout->addWidget(item);
    return box;
}

TavikLabel* wrapping(TavikLabel* label)
{
    label->setWordWrap(true);
    return label;
}

TavikLabel* caption(const QString& text)
{
    return wrapping(new TavikLabel(text, Theme::caption(), Theme::textMuted));
}

} // namespace SettingsForm

SettingsTab::SettingsTab(QWidget* parent) : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
}

void SettingsTab::setSections(const QList<QWidget*>& sections)
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(int(Theme::Space::screen), int(Theme::Space::screen), int(Theme::Space::screen),
                               int(Theme::Space::screen));
    layout->setSpacing(int(Theme::Space::roomyScreen));
    for (QWidget* item : sections)
        layout->addWidget(item);
    layout->addStretch(1);
    setWidget(content);
}
