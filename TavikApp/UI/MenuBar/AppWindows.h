#pragma once

#include <QList>
#include <QWidget>

// The windows the program offers (the main window, later the settings
// window), in the order they were made: what "bring the program forward"
// walks. Main thread only.
namespace AppWindows {

void add(QWidget* window);
// The windows still alive, in order.
QList<QWidget*> all();
bool hasVisible();

// Every window, hidden or minimised ones too, is shown and raised in
// order, and the last one ends active. Makes no window.
void bringForward();
// The visible windows are raised and made active (a second start of the
// program, which the desktop does not activate by itself).
void activateVisible();

} // namespace AppWindows
