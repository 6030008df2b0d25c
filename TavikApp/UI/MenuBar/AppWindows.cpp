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
    window->activateWindow();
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
    for (QWidget* window : all())
        raise(window);
}

void activateVisible()
{
    for (QWidget* window : all()) {
        if (window->isVisible())
            raise(window);
    }
}

} // namespace AppWindows
