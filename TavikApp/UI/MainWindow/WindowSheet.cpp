#include "WindowSheet.h"

#include "TavikApp/UI/Components/AppQuitWatch.h"

#include <QCloseEvent>
#include <QVBoxLayout>

WindowSheet::WindowSheet(QWidget* content, QWidget* parent)
    : QDialog(parent)
    , m_content(content)
{
    AppQuitWatch::install();
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void WindowSheet::reject()
{
    // Esc does not dismiss a sheet.
}

void WindowSheet::closeEvent(QCloseEvent* event)
{
    // Refused, except while the application quits: it closes every window
    // first and gives up when one refuses.
    if (AppQuitWatch::quitting())
        event->accept();
    else
        event->ignore();
}

bool WindowSheet::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && m_onActivated)
        m_onActivated();
    return QDialog::event(event);
}
