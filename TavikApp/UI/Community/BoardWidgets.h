#pragma once

#include "TavikApp/UI/Components/Theme.h"

#include <QString>

class QLayout;
class QPlainTextEdit;
class QScrollArea;
class QWidget;
class TavikPillButton;

// Small pieces the board's screen and sheets share.
namespace BoardWidgets {

// A caption-sized symbol and a plain text side by side.
QWidget* symbolLabel(const QString& systemImage, const QString& text);
// A pill button that is never a dialog's default, so Return does not press it.
TavikPillButton* pill(const QString& text, Theme::Tone tone, const QString& systemImage = {});
// A vertically scrolling page of `page` inside the screen-content margins, see-through.
QScrollArea* scrollPage(QLayout* page);
// A plain-text editor in the body font with a faint 1-point border.
QPlainTextEdit* editor(int minimumHeight);

} // namespace BoardWidgets
