#pragma once

#include "TavikApp/UI/Components/TavikWallpaper.h"

#include <QList>
#include <memory>

class ChatConversationModel;
class ChatSnippetModel;
class QHBoxLayout;
class QMenu;
class QScrollArea;
class QVBoxLayout;
class RecordContext;
struct StoreChange;
class TavikBadge;
class TavikHeroBanner;
class TavikLabel;
class TavikPanel;
class TavikPillButton;

// One conversation in detail: the header with room and participants, the
// message count and last-message time, its topics, the link menu and its
// latest snippets. It follows the record and its snippets as captures
// change them; link and unlink are its only writes.
class ChatDetailView : public TavikWallpaper
{
    Q_OBJECT

public:
    explicit ChatDetailView(RecordContext& context, QWidget* parent = nullptr);

    // The conversation shown; none lets go of the last one (the page is then not shown).
    void setChat(std::shared_ptr<ChatConversationModel> chat);
    const std::shared_ptr<ChatConversationModel>& chat() const { return m_chat; }

    // Fills the link menu: "Unlink", then the open tasks (done when it opens).
    void fillLinkMenu();

    QScrollArea* scrollArea() const { return m_scroll; }
    TavikHeroBanner* banner() const { return m_banner; }
    TavikBadge* messagesBadge() const { return m_messages; }
    TavikLabel* lastMessageLabel() const { return m_lastMessage; }
    TavikPanel* topicsPanel() const { return m_topics; }
    QList<TavikBadge*> topicBadges() const { return m_topicBadges; }
    TavikPillButton* linkButton() const { return m_linkButton; }
    QMenu* linkMenu() const { return m_menu; }
    TavikPanel* snippetsPanel() const { return m_snippetsPanel; }
    // The snippet cards, newest first, and the snippets they show.
    QList<QWidget*> snippetCards() const { return m_cards; }
    const QList<std::shared_ptr<ChatSnippetModel>>& snippets() const { return m_snippets; }

private:
    void refresh();
    void refreshSnippets();
    void onChanged(const StoreChange& change);
    void scheduleRefresh();

    RecordContext& m_context;
    std::shared_ptr<ChatConversationModel> m_chat;
    QScrollArea* m_scroll;
    TavikHeroBanner* m_banner;
    TavikBadge* m_messages;
    TavikLabel* m_lastMessage;
    TavikPanel* m_topics;
    QHBoxLayout* m_topicLine;
    QList<TavikBadge*> m_topicBadges;
    QStringList m_shownKeywords;
    TavikPillButton* m_linkButton;
    QMenu* m_menu;
    TavikPanel* m_snippetsPanel;
    QVBoxLayout* m_cardColumn;
    QList<QWidget*> m_cards;
    QList<std::shared_ptr<ChatSnippetModel>> m_snippets;
    bool m_scheduled = false;
    bool m_snippetsStale = false;
    bool m_snippetsRewritten = false;
};
