#pragma once

#include "TavikApp/UI/Components/TavikWallpaper.h"

#include <optional>

class ChatDetailView;
class ChatListModel;
class QListView;
class QSplitter;
class QStackedWidget;
class RecordContext;

// The screen's own sizes (points).
namespace ChatsLayout {
inline constexpr qreal chatListMinWidth = 280;
inline constexpr qreal detailMinWidth = 360;
inline constexpr qreal emptyMascotSize = 124;
} // namespace ChatsLayout

// The review of the collected chat conversations: every conversation,
// latest message first, beside the selected one in detail. The selection is
// the record's persistent id, so it stays on the record as captures move
// its row, and clears when the record is deleted. Nothing in the program
// opens it; a host builds it over the main record context (the one the
// shell hands out) and shows it.
class ChatsView : public TavikWallpaper
{
    Q_OBJECT

public:
    explicit ChatsView(RecordContext& context, QWidget* parent = nullptr);

    static QString title();
    static QString emptyText();

    ChatListModel* model() const { return m_model; }
    QListView* list() const { return m_list; }
    QSplitter* splitter() const { return m_splitter; }
    QStackedWidget* detailSide() const { return m_side; }
    QWidget* emptyState() const { return m_empty; }
    ChatDetailView* detail() const { return m_detail; }
    // The persistent id of the selected conversation.
    std::optional<qint64> selected() const { return m_selected; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* listColumn();
    QWidget* makeEmptyState();
    void onSelectionChanged();
    // Puts the list's selection back on the selected record, or clears it.
    void reconcile();
    void showSelected();

    RecordContext& m_context;
    ChatListModel* m_model;
    QListView* m_list;
    QSplitter* m_splitter;
    QStackedWidget* m_side;
    QWidget* m_empty;
    ChatDetailView* m_detail;
    std::optional<qint64> m_selected;
    bool m_syncing = false;
};
