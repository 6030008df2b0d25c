#include "ChatsView.h"

#include "ChatDetailView.h"
#include "ChatListModel.h"
#include "ChatRow.h"
#include "ReviewColumn.h"
#include "TavikApp/UI/Components/TavikIllustrationView.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikSplitter.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QListView>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ChatsView::ChatsView(RecordContext& context, QWidget* parent)
    : TavikWallpaper(Density::standard, parent)
    , m_context(context)
    , m_model(new ChatListModel(context, this))
    , m_list(makeReviewList())
    , m_splitter(new TavikSplitter(Qt::Horizontal))
    , m_side(new QStackedWidget)
    , m_empty(makeEmptyState())
    , m_detail(new ChatDetailView(context))
{
    setWindowTitle(title());
    m_side->setMinimumWidth(int(ChatsLayout::detailMinWidth));
    m_side->addWidget(m_empty);
    m_side->addWidget(m_detail);

    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(listColumn());
    m_splitter->addWidget(m_side);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);

    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &ChatsView::onSelectionChanged);
    for (auto signal : {&QAbstractItemModel::rowsRemoved, &QAbstractItemModel::rowsInserted})
        connect(m_model, signal, this, &ChatsView::reconcile);
    connect(m_model, &QAbstractItemModel::rowsMoved, this, &ChatsView::reconcile);
    connect(m_model, &QAbstractItemModel::modelReset, this, &ChatsView::reconcile);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &ChatsView::reconcile);
}

QString ChatsView::title()
{
    return u"대화 분석"_s;
}

QString ChatsView::emptyText()
{
    return u"대화를 선택하면 최근 흐름을 볼 수 있어요"_s;
}

QWidget* ChatsView::listColumn()
{
    auto* column = new ReviewColumn;
    column->setMinimumWidth(int(ChatsLayout::chatListMinWidth));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(int(Theme::Space::md), int(Theme::Space::md), int(Theme::Space::md), 0);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new ChatRow(m_list));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setAccessibleName(title());
    layout->addWidget(m_list);
    return column;
}

QWidget* ChatsView::makeEmptyState()
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setSpacing(int(Theme::Space::xl));
    column->addStretch(1);
    column->addWidget(new TavikMascotImageView(ChatsLayout::emptyMascotSize), 0, Qt::AlignHCenter);
    auto* text = new TavikLabel(emptyText(), Theme::body(), Theme::textMuted);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return tavikWallpaper(content, Density::quiet);
}

void ChatsView::onSelectionChanged()
{
    if (m_syncing)
        return;
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    if (rows.isEmpty())
        m_selected.reset();
    else
        m_selected = rows.first().data(ChatListModel::PkRole).toLongLong();
    showSelected();
}

void ChatsView::reconcile()
{
    if (!m_selected)
        return;
    const int row = m_model->rowOfPk(*m_selected);
    m_syncing = true;
    if (row < 0) {
        // The record is gone (the retention sweep deletes old conversations).
        m_selected.reset();
        m_list->selectionModel()->clearSelection();
    } else {
        const QModelIndex index = m_model->index(row);
        if (!m_list->selectionModel()->isSelected(index))
            m_list->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    }
    m_syncing = false;
    showSelected();
}

void ChatsView::showSelected()
{
    const int row = m_selected ? m_model->rowOfPk(*m_selected) : -1;
    if (row < 0) {
        m_side->setCurrentWidget(m_empty);
        m_detail->setChat(nullptr);
        return;
    }
    m_detail->setChat(m_model->at(row));
    m_side->setCurrentWidget(m_detail);
}

void ChatsView::showEvent(QShowEvent* event)
{
    TavikWallpaper::showEvent(event);
    if (window() != this)
        window()->setWindowTitle(title());
}
