#pragma once

#include <QString>

class QBoxLayout;
class QHBoxLayout;
class QLayout;
class QWidget;
class TavikLabel;

// The manual's row builders. Each returns a widget whose object name is its
// kind ("bullet", "step", "menu", "timing", "permission", "shortcut",
// "question").
namespace ManualRows {

// A row of `lead` and `column` side by side, `spacing` apart, moved so that
// the first text baseline of each (`leadBaseline` and `columnBaseline`
// below their tops) lies on one line.
QHBoxLayout* baselineRow(QWidget* lead, qreal leadBaseline, QLayout* column, qreal columnBaseline, qreal spacing);

QWidget* bullet(const QString& title, const QString& body);
QWidget* step(const QString& number, const QString& title, const QString& body);
QWidget* menu(const QString& symbol, const QString& title, const QString& description);
QWidget* timing(const QString& period, const QString& what, const QString& detail);
QWidget* permission(const QString& name, const QString& reason, const QString& scope);
QWidget* shortcut(const QString& keys, const QString& description);
QWidget* question(const QString& question, const QString& answer);

// A wrapping text that always shows all its lines.
TavikLabel* wrapping(TavikLabel* label);

} // namespace ManualRows
