#pragma once

class QWidget;

// Decoration (icon tiles, pictures, ornaments) is hidden from assistive
// technology: its accessible object is invisible and has no text.
namespace TavikAccessibility {

void markDecorative(QWidget* widget);
bool isDecorative(const QWidget* widget);

} // namespace TavikAccessibility
