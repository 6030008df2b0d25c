#include "MeetingWidgets.h"

#include "MeetingsLayout.h"
#include "TavikApp/Services/Recording/TranscriptionPreferences.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/TavikSymbolView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace MeetingWidgets {

QVBoxLayout* columnOf(QWidget* owner, qreal spacing)
{
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(spacing));
    return column;
}

TavikPillButton* pill(const QString& text, Theme::Tone tone, const QString& symbol)
{
    auto* button = new TavikPillButton(text, tone);
    if (!symbol.isEmpty())
        button->setSystemImage(symbol);
    // Return belongs to the title field alone.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QWidget* symbolLabel(const QString& symbol, const QString& text)
{
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(Theme::Space::xs));
    row->addWidget(new TavikSymbolView(symbol, Theme::caption().pixelSize(), Theme::textMuted));
    row->addWidget(new TavikLabel(text, Theme::caption(), Theme::textMuted));
    return w;
}

QComboBox* languagePicker()
{
    auto* picker = new QComboBox;
    picker->setFixedWidth(MeetingsLayout::languagePickerWidth);
    const QList<TranscriptionLanguage> all = TranscriptionLanguages::allCases();
    for (TranscriptionLanguage language : all)
        picker->addItem(TranscriptionLanguages::label(language), toRaw(language));
    picker->setCurrentIndex(int(all.indexOf(TranscriptionPreferences::language())));
    QObject::connect(picker, &QComboBox::activated, picker, [all](int index) {
        if (index >= 0 && index < all.size())
            TranscriptionPreferences::setLanguage(all.at(index));
    });
    return picker;
}

QCheckBox* onDeviceBox()
{
    auto* box = new QCheckBox(u"온디바이스만"_s);
    box->setFont(Theme::caption());
    box->setChecked(TranscriptionPreferences::onDeviceOnly());
    box->setToolTip(onDeviceHelp);
    QObject::connect(box, &QCheckBox::clicked, box,
                     [](bool checked) { TranscriptionPreferences::setOnDeviceOnly(checked); });
    return box;
}

} // namespace MeetingWidgets
