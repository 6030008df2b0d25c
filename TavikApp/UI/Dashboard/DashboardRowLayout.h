#pragma once

class QHBoxLayout;
class QWidget;
class TavikLabel;
class TavikSymbolView;

// The frame of a dashboard list row, set on its owner: a leading symbol, then
// a column of a semibold one-line title over a detail line (spacing md), at
// least as tall as an icon button. The row adds its detail segments and its
// trailing buttons.
struct DashboardRowLayout
{
    QHBoxLayout* row;
    TavikSymbolView* icon;
    TavikLabel* title;
    QHBoxLayout* detail;

    static DashboardRowLayout build(QWidget* owner);
};
