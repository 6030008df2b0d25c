#include "TavikEmptyState.h"

#include "TavikApp/UI/Components/TavikIllustrationView.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

TavikAssetImage* makePicture(const TavikEmptyState::Options& options)
{
    if (options.illustration)
        return new TavikIllustrationView(*options.illustration, 70);
    if (options.sleeping)
        return new SleepingTavikView(66);
    return new TavikMascotImageView(70);
}

} // namespace

TavikEmptyState::TavikEmptyState(const QString& text, Options options, QWidget* parent)
    : QWidget(parent)
    , m_picture(makePicture(options))
    , m_message(new TavikLabel(text, Theme::body(), Theme::textMuted))
{
    m_message->setWordWrap(true);

    auto* copy = new QVBoxLayout;
    copy->setContentsMargins(0, 0, 0, 0);
    copy->setSpacing(int(Theme::Space::xs));
    if (options.title) {
        m_title = new TavikLabel(*options.title, Theme::heading(), Theme::text);
        m_title->setWordWrap(true);
        copy->addWidget(m_title);
    }
    copy->addWidget(m_message);

    auto* columnWidget = new QWidget;
    auto* column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(Theme::Space::lg));
    column->addLayout(copy);
    if (options.actionTitle && options.action) {
        m_button = new TavikPillButton(*options.actionTitle, Theme::Tone::primary);
        connect(m_button, &QAbstractButton::clicked, this, [action = std::move(options.action)] { action(); });
        column->addWidget(m_button, 0, Qt::AlignLeft);
    }

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, int(Theme::Space::md), 0, int(Theme::Space::md));
    row->setSpacing(int(spacing));
    row->addWidget(m_picture, 0, Qt::AlignVCenter);
    row->addWidget(columnWidget, 1, Qt::AlignVCenter);
}
