#include "TavikTextAreaLook.h"

#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Components/ThemeController.h"

#include <QPlainTextEdit>

using namespace Qt::StringLiterals;

void tavikTextAreaLook(QPlainTextEdit* edit, std::optional<AdaptiveColor> fill, std::optional<AdaptiveColor> border)
{
    const auto apply = [edit, fill, border] {
        const QString background = fill ? fill->current().name(QColor::HexArgb) : u"transparent"_s;
        const QString frame = border ? u"1px solid "_s + border->current().name(QColor::HexArgb) : u"none"_s;
        edit->setStyleSheet(u"QPlainTextEdit { background: %1; border: %2; border-radius: %3px; color: %4; }"_s
                                .arg(background, frame)
                                .arg(int(Theme::Radius::card))
                                .arg(Theme::text.current().name(QColor::HexArgb)));
    };
    apply();
    QObject::connect(&ThemeController::shared(), &ThemeController::appearanceChanged, edit, apply);
}
