#pragma once

#include "TavikApp/UI/Components/TavikCard.h"
#include "TavikApp/UI/Components/TavikIllustration.h"

#include <optional>

class TavikLabel;

// The large header card at the top of a screen: title and subtitle
// (verbatim), an accessory under them (a faint leafy branch when none is
// given) and a mascot picture in a box. It sits side by side (text left,
// mascot right) where that fits its width, and stacks text, accessory and a
// centred mascot box otherwise; every resize decides again.
class TavikHeroBanner : public TavikCard
{
    Q_OBJECT

public:
    enum class Mascot { peek, hanging, sleeping };

    static constexpr qreal textSpacing = 6;
    static constexpr qreal columnSpacing = 13;
    static constexpr qreal rowSpacing = 16;
    static constexpr qreal leadingPadding = 10;
    static constexpr qreal minimumGap = 8;
    static constexpr qreal branchWidth = 68;
    static constexpr qreal branchOpacity = 0.82;

    // `accessory` may be null: the leafy branch stands in.
    TavikHeroBanner(const QString& title, const QString& subtitle, Mascot mascot = Mascot::peek,
                    std::optional<TavikIllustration> illustration = std::nullopt, QWidget* accessory = nullptr,
                    QWidget* parent = nullptr);

    // The picture and its size: the illustration at 94 when given, else the pose's.
    struct Picture {
        TavikIllustration illustration;
        qreal size;

        bool operator==(const Picture&) const = default;
    };
    static Picture picture(Mascot mascot, std::optional<TavikIllustration> illustration);

    // The narrowest banner (card padding included) in which the side-by-side
    // arrangement fits: the ideal widths of the text and the accessory (the
    // subtitle counted up to 520) beside the mascot box.
    int sideBySideWidth() const;
    bool isSideBySide() const;

    TavikLabel* titleLabel() const { return m_title; }
    TavikLabel* subtitleLabel() const { return m_subtitle; }
    QWidget* accessory() const { return m_accessory; }
    QWidget* mascotBox() const { return m_box; }

private:
    class Layout;
    class MascotBox;

    TavikLabel* m_title;
    TavikLabel* m_subtitle;
    QWidget* m_accessory;
    QWidget* m_box;
    Layout* m_layout;
};
