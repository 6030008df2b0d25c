#include "AppWindows.h"

#include <QPointer>

namespace {

QList<QPointer<QWidget>>& windows()
{
    static QList<QPointer<QWidget>> list;
    return list;
}

void raise(QWidget* window)
{
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
}

// Each window made active in turn leaves the last one active. On X11 a
// window being mapped takes its activation when the map arrives, in
// whatever order the maps come; so only the last is asked.
void raiseAll(const QList<QWidget*>& windows)
{
    for (QWidget* window : windows)
        raise(window);
    if (!windows.isEmpty())
        windows.last()->activateWindow();
}

} // namespace

namespace AppWindows {

void add(QWidget* window)
{
    windows().removeAll(nullptr);
    if (!windows().contains(window))
        windows().append(window);
}

QList<QWidget*> all()
{
    QList<QWidget*> out;
    for (const QPointer<QWidget>& window : std::as_const(windows())) {
        if (window)
            out.append(window);
    }
    return out;
}

bool hasVisible()
{
    for (QWidget* window : all()) {
        if (window->isVisible() && !window->isMinimized())
            return true;
    }
    return false;
}

void bringForward()
{
    raiseAll(all());
}

void activateVisible()
{
    QList<QWidget*> visible;
    for (QWidget* window : all()) {
        if (window->isVisible())
            visible.append(window);
    }
    raiseAll(visible);
}

} // namespace AppWindows
