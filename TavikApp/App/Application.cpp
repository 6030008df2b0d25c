#include "Application.h"

#include <QEvent>

bool Application::event(QEvent* event)
{
    if (event->type() != QEvent::Quit)
        return QApplication::event(event);
    QApplication::event(event);
    QCoreApplication::exit(0);
    event->accept();
    return true;
}
