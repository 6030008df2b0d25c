#pragma once

#include "TavikApp/UI/Components/TavikIllustration.h"

#include <QWidget>
#include <functional>
#include <optional>

class TavikAssetImage;
class TavikLabel;
class TavikPillButton;

// What the empty state shows besides its message.
struct TavikEmptyStateOptions {
    // The sleeping mascot, when no picture is given.
    bool sleeping = false;
    std::optional<TavikIllustration> illustration;
    std::optional<QString> title;
    // The button shows only when both are given.
    std::optional<QString> actionTitle;
    std::function<void()> action;
};

// What a panel shows instead of an empty list: the mascot (or a chosen
// picture) beside a message, with an optional heading and an optional
// call-to-action button. Every text is shown verbatim.
class TavikEmptyState : public QWidget
{
    Q_OBJECT

public:
    using Options = TavikEmptyStateOptions;

    static constexpr qreal spacing = 13;

    explicit TavikEmptyState(const QString& text, Options options = {}, QWidget* parent = nullptr);

    TavikAssetImage* picture() const { return m_picture; }
    TavikLabel* titleLabel() const { return m_title; }
    TavikLabel* messageLabel() const { return m_message; }
    TavikPillButton* actionButton() const { return m_button; }

private:
    TavikAssetImage* m_picture;
    TavikLabel* m_title = nullptr;
    TavikLabel* m_message;
    TavikPillButton* m_button = nullptr;
};
