#pragma once

#include "TavikApp/UI/Components/AdaptiveColor.h"

#include <QList>
#include <QScrollArea>
#include <QString>

class QWidget;
class TavikLabel;

// The pieces every settings tab is drawn with: a scrolling form of titled
// sections, captions and rows.
namespace SettingsForm {

// A section: its header (none when empty) above a soft inset holding the rows.
QWidget* section(const QString& header, const QList<QWidget*>& rows);
// Items side by side (`spacing` apart); a null item is a flexible gap.
QWidget* row(const QList<QWidget*>& items, qreal spacing);
QWidget* column(const QList<QWidget*>& items, qreal spacing);
// A wrapping caption in the muted colour.
TavikLabel* caption(const QString& text);
TavikLabel* wrapping(TavikLabel* label);

} // namespace SettingsForm

// One tab: a scrolling form of sections, redrawn from the screen's state
// whenever the settings record or the screen's fields change.
class SettingsTab : public QScrollArea
{
    Q_OBJECT

public:
    explicit SettingsTab(QWidget* parent = nullptr);

    // Puts the sections in place, top to bottom.
    void setSections(const QList<QWidget*>& sections);
    // Shows what the state holds now; writes nothing.
    virtual void refresh() = 0;
};
