#include "ChatDetailView.h"

#include "TavikApp/State/Activity/ChatReview.h"
#include "TaskLinkMenu.h"
#include "TavikApp/Models/ChatConversationModel.h"
#include "TavikApp/Models/ChatSnippetModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikHeroBanner.h"
#include "TavikApp/UI/Components/TavikInsetSurface.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPanel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/TavikScreenContent.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/Utils/LocaleFormat.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The topic badges on one line that never wraps: badges past the panel's
// edge are cut rather than widening the page.
class TopicLine : public QWidget
{
public:
    TopicLine() { setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed); }
    QSize minimumSizeHint() const override { return {0, QWidget::minimumSizeHint().height()}; }
};

QWidget* snippetCard(const ChatSnippetModel& snippet)
{
    // The surface holds the lines itself: one widget fewer per card.
    auto* card = new TavikInsetSurface(Theme::Space::md);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(Theme::Space::xs));
    auto* line = new QHBoxLayout;
    line->setSpacing(int(Theme::Space::md));
    line->addWidget(new TavikLabel(snippet.author(),
                                   Theme::font(Theme::TextStyle::caption, Theme::Design::rounded, QFont::DemiBold),
                                   Theme::tavikDark));
    line->addWidget(new TavikLabel(LocaleFormat::shortTime(snippet.timestamp()), Theme::caption(), Theme::textMuted));
    line->addStretch(1);
    column->addLayout(line);
    auto* text = new TavikLabel(snippet.text(), Theme::body(), Theme::text);
    text->setWordWrap(true);
    // A long unbroken word is cut at the card's edge instead of widening the page.
    text->setMinimumWidth(1);
    column->addWidget(text);
    return card;
}

} // namespace

ChatDetailView::ChatDetailView(RecordContext& context, QWidget* parent)
    : TavikWallpaper(Density::standard, parent)
    , m_context(context)
    , m_scroll(new QScrollArea)
    , m_banner(new TavikHeroBanner(QString(), QString(), TavikHeroBanner::Mascot::peek, TavikIllustration::storybook))
    , m_messages(tavikBadge(ChatReview::messagesText(0), Theme::lagoon))
    , m_lastMessage(new TavikLabel(QString(), Theme::font(Theme::TextStyle::body), Theme::textMuted))
    , m_topicLine(new QHBoxLayout)
    , m_linkButton(new TavikPillButton(QString(), Theme::Tone::secondary))
    , m_menu(new QMenu(this))
    , m_cardColumn(new QVBoxLayout)
{
    auto* info = new QWidget;
    auto* infoLine = new QHBoxLayout(info);
    infoLine->setContentsMargins(0, 0, 0, 0);
    infoLine->addWidget(m_messages, 0, Qt::AlignVCenter);
    infoLine->addStretch(1);
    infoLine->addWidget(m_lastMessage, 0, Qt::AlignVCenter);
    auto* infoPanel = new TavikPanel(u"대화 정보"_s, u"bubble.left.fill"_s, nullptr, info);

    auto* topicLine = new TopicLine;
    topicLine->setLayout(m_topicLine);
    m_topicLine->setContentsMargins(0, 0, 0, 0);
    m_topicLine->setSpacing(int(Theme::Space::sm));
    m_topicLine->setSizeConstraint(QLayout::SetNoConstraint);
    m_topicLine->addStretch(1);
    m_topics = new TavikPanel(u"Topics"_s, u"sparkles"_s, nullptr, topicLine);
    m_topics->hide();

    m_linkButton->setMenu(m_menu);
    connect(m_menu, &QMenu::aboutToShow, this, &ChatDetailView::fillLinkMenu);

    auto* cards = new QWidget;
    cards->setLayout(m_cardColumn);
    m_cardColumn->setContentsMargins(0, 0, 0, 0);
    m_cardColumn->setSpacing(int(Theme::Layout::panelHeaderGap));
    m_snippetsPanel = new TavikPanel(u"Recent snippets"_s, u"text.bubble.fill"_s, nullptr, cards);

    // Layouts, not container widgets, between the page's frame and its cards:
    // a card's ornaments need the room of the frame's padding.
    auto* page = new QVBoxLayout;
    page->setSpacing(int(Theme::Layout::panelSpacing));
    page->addWidget(m_banner);
    page->addWidget(infoPanel);
    page->addWidget(m_topics);
    page->addWidget(m_linkButton, 0, Qt::AlignLeft);
    page->addWidget(m_snippetsPanel);
    page->addStretch(1);

    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(tavikScreenContent(page, Theme::Layout::sectionSpacing, std::nullopt));
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->widget()->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);

    connect(&m_context, &RecordContext::changed, this, &ChatDetailView::onChanged);
    connect(&m_context, &RecordContext::fieldChanged, this, [this](Record* record, int) {
        if (m_chat && record == m_chat.get())
            scheduleRefresh();
    });
}

void ChatDetailView::setChat(std::shared_ptr<ChatConversationModel> chat)
{
    if (chat == m_chat)
        return;
    m_chat = std::move(chat);
    if (!m_chat) {
        // Nothing of a record that may be gone stays held.
        qDeleteAll(m_cards);
        m_cards.clear();
        m_snippets.clear();
        return;
    }
    refresh();
    refreshSnippets();
    m_scroll->verticalScrollBar()->setValue(0);
}

void ChatDetailView::refresh()
{
    const ChatConversationModel& chat = *m_chat;
    m_banner->titleLabel()->setText(ChatReview::title(chat));
    m_banner->subtitleLabel()->setText(ChatReview::participantLine(chat));
    m_banner->setAccessibleName(ChatReview::title(chat));
    m_messages->setText(ChatReview::messagesText(chat.messageCount()));
    m_lastMessage->setText(LocaleFormat::shortDateTime(chat.lastMessageAt()));

    const QStringList keywords = chat.keywords();
    if (keywords != m_shownKeywords) {
        qDeleteAll(m_topicBadges);
        m_topicBadges.clear();
        for (const QString& keyword : keywords) {
            TavikBadge* badge = tavikBadge(keyword, Theme::leafDeep);
            m_topicLine->insertWidget(int(m_topicBadges.size()), badge);
            m_topicBadges.append(badge);
        }
        m_shownKeywords = keywords;
    }
    m_topics->setVisible(!keywords.isEmpty());

    m_linkButton->setText(ChatReview::linkLabel(chat));
    m_linkButton->setSystemImage(ChatReview::linkSymbol(chat));
}

void ChatDetailView::refreshSnippets()
{
    const bool rewritten = m_snippetsRewritten;
    m_snippetsStale = m_snippetsRewritten = false;
    const auto snippets = ChatReview::recentSnippets(m_context, *m_chat);
    if (snippets == m_snippets && !rewritten && m_cards.size() == snippets.size())
        return;
    qDeleteAll(m_cards);
    m_cards.clear();
    for (const auto& snippet : snippets) {
        QWidget* card = snippetCard(*snippet);
        m_cardColumn->addWidget(card);
        m_cards.append(card);
    }
    m_snippets = snippets;
}

void ChatDetailView::fillLinkMenu()
{
    m_menu->clear();
    if (!m_chat)
        return;
    const auto chat = m_chat;
    connect(m_menu->addAction(ChatReview::unlinkText()), &QAction::triggered, this, [this, chat] {
        ChatReview::unlink(m_context, *chat);
        if (chat == m_chat)
            refresh();
    });
    TaskLinkMenu::addOpenTasks(*m_menu, m_context, [this, chat](const std::shared_ptr<TaskModel>& task) {
        ChatReview::link(m_context, *chat, *task);
        if (chat == m_chat)
            refresh();
    });
}

void ChatDetailView::onChanged(const StoreChange& change)
{
    if (!m_chat)
        return;
    if (change.recordClass == &ChatSnippetModel::description()) {
        // A new or removed snippet may change the latest 50; a shown one may have new values.
        m_snippetsStale = true;
        for (const auto& snippet : std::as_const(m_snippets))
            m_snippetsRewritten = m_snippetsRewritten || change.updated.contains(snippet->persistentId());
        scheduleRefresh();
    } else if (change.recordClass == &ChatConversationModel::description()
               && change.updated.contains(m_chat->persistentId())) {
        scheduleRefresh();
    }
}

void ChatDetailView::scheduleRefresh()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_scheduled = false;
            // A deleted record is the screen's to let go of.
            if (!m_chat || m_chat->isDeleted())
                return;
            refresh();
            if (m_snippetsStale)
                refreshSnippets();
        },
        Qt::QueuedConnection);
}
