#pragma once

#include "TavikApp/UI/Components/TavikCard.h"

class QHBoxLayout;
class TavikIcon;
class TavikLabel;

// A titled card in which screens group their sections: a header of an icon
// tile, the title (verbatim) and an optional trailing accessory, then the
// content.
class TavikPanel : public TavikCard
{
    Q_OBJECT

public:
    static constexpr qreal iconSize = 26;
    static constexpr qreal headerSpacing = 10;

    // `accessory` may be null (none); `content` is the panel's body.
    TavikPanel(const QString& title, const QString& systemImage, QWidget* accessory, QWidget* content,
               QWidget* parent = nullptr);

    TavikIcon* icon() const { return m_icon; }
    TavikLabel* titleLabel() const { return m_title; }
    QWidget* accessory() const { return m_accessory; }
    // Puts `accessory` (may be null) in the header in place of the present one, which is deleted.
    void setAccessory(QWidget* accessory);
    QWidget* content() const { return m_content; }

private:
    TavikIcon* m_icon;
    TavikLabel* m_title;
    QWidget* m_accessory;
    QWidget* m_content;
    QHBoxLayout* m_header;
};
