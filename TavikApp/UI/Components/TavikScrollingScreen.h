#pragma once

#include <QList>

class QLayout;
class QScrollArea;
class QVBoxLayout;
class QWidget;
class TavikScreenContent;

// A screen's sections from the top (its hero banner, then its panels),
// Theme::Layout::sectionSpacing apart, with the room that is left below them.
QVBoxLayout* tavikSectionStack(const QList<QWidget*>& sections);

// Makes `scroll` the whole of `owner`: a frameless area that scrolls only
// vertically and shows the owner's wallpaper through, holding `stack` with
// `padding` on every edge and no width cap. `owner` has no layout yet.
TavikScreenContent* tavikScrollingScreen(QWidget* owner, QScrollArea* scroll, QLayout* stack, qreal padding);
