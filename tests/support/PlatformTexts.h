// Texts a screen shows that name what this desktop does not have (the Mac,
// its menu bar, its keys, its settings paths, its online recogniser, its
// package folder) or another platform's program (mlx_whisper runs on Apple
// Silicon only).
#pragma once

#include "TavikApp/UI/Components/TavikPillButton.h"

#include <QAbstractButton>
#include <QLabel>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

namespace PlatformTexts {

inline bool namesAnotherPlatform(const QString& text)
{
    static const QRegularExpression other(
        QStringLiteral("\\bmacOS\\b|\\bMac\\b|\\bWindows\\b|Finder|메뉴바|⌘|⌥|시스템 "
                       "설정|Apple 온라인|Apple 서버|System Events|Reload Chrome|mlx_whisper|/opt/homebrew"));
    return other.match(text).hasMatch();
}

// Every label, button text, tool tip and window title under `root` (itself
// included) that names another platform.
inline QStringList foreignTexts(const QWidget* root)
{
    QStringList found;
    QList<const QWidget*> widgets{root};
    for (const QWidget* child : root->findChildren<QWidget*>())
        widgets.append(child);
    for (const QWidget* w : widgets) {
        QStringList texts{w->toolTip(), w->windowTitle()};
        if (const auto* label = qobject_cast<const QLabel*>(w))
            texts.append(label->text());
        if (const auto* pill = qobject_cast<const TavikPillButton*>(w))
            texts.append(pill->text()); // painted by itself
        else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            texts.append(button->text());
        for (const QString& text : texts) {
            if (namesAnotherPlatform(text))
                found.append(text);
        }
    }
    return found;
}

} // namespace PlatformTexts
