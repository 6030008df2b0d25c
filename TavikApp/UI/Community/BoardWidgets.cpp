#include "BoardWidgets.h"

#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/TavikScreenContent.h"
#include "TavikApp/UI/Components/TavikSymbolView.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QScrollArea>

namespace BoardWidgets {

QWidget* symbolLabel(const QString& systemImage, const QString& text)
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(Theme::Space::xs));
    row->addWidget(new TavikSymbolView(systemImage, Theme::caption().pixelSize(), Theme::textMuted));
    row->addWidget(new TavikLabel(text, Theme::caption(), Theme::textMuted));
    return box;
}

TavikPillButton* pill(const QString& text, Theme::Tone tone, const QString& systemImage)
{
    auto* button = new TavikPillButton(text, tone);
    button->setAutoDefault(false);
    button->setDefault(false);
    if (!systemImage.isEmpty())
        button->setSystemImage(systemImage);
    return button;
}

QScrollArea* scrollPage(QLayout* page)
{
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(tavikScreenContent(page, Theme::Layout::sectionSpacing, std::nullopt));
    scroll->viewport()->setAutoFillBackground(false);
    scroll->widget()->setAutoFillBackground(false);
    return scroll;
}

QPlainTextEdit* editor(int minimumHeight)
{
    auto* edit = new QPlainTextEdit;
    edit->setFont(Theme::body());
    edit->setMinimumHeight(minimumHeight);
    edit->setTabChangesFocus(true);
    edit->setFrameShape(QFrame::NoFrame);
    // The platform's secondary colour at 30 %.
    const QColor border = edit->palette().color(QPalette::PlaceholderText);
    edit->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid rgba(%1, %2, %3, 0.3); }")
                            .arg(border.red())
                            .arg(border.green())
                            .arg(border.blue()));
    return edit;
}

} // namespace BoardWidgets
