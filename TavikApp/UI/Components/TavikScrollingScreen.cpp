#include "TavikScrollingScreen.h"

#include "TavikScreenContent.h"
#include "Theme.h"

#include <QScrollArea>
#include <QVBoxLayout>

QVBoxLayout* tavikSectionStack(const QList<QWidget*>& sections)
{
    auto* stack = new QVBoxLayout;
    stack->setSpacing(int(Theme::Layout::sectionSpacing));
    for (QWidget* section : sections)
        stack->addWidget(section);
    stack->addStretch(1);
    return stack;
}

TavikScreenContent* tavikScrollingScreen(QWidget* owner, QScrollArea* scroll, QLayout* stack, qreal padding)
{
    TavikScreenContent* content = tavikScreenContent(stack, padding, std::nullopt);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    return content;
}
