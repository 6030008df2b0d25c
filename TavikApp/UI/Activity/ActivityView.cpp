#include "ActivityView.h"

#include "DomainRow.h"
#include "RangePicker.h"
#include "ReviewColumn.h"
#include "TaskLinkMenu.h"
#include "UnlinkedRow.h"
#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikHeroBanner.h"
#include "TavikApp/UI/Components/TavikIcon.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikSplitter.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QHBoxLayout>
#include <QListView>
#include <QMenu>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The heading line of a column: icon tile, title and what follows.
QHBoxLayout* headingLine(const QString& symbol, const AdaptiveColor& tint, const QString& text)
{
    auto* line = new QHBoxLayout;
    line->setContentsMargins(int(Theme::Layout::sectionSpacing), int(Theme::Space::lg),
                             int(Theme::Layout::sectionSpacing), 0);
    line->setSpacing(int(Theme::Layout::rowSpacing));
    line->addWidget(new TavikIcon(symbol, 26, tint), 0, Qt::AlignVCenter);
    line->addWidget(new TavikLabel(text, Theme::heading(), Theme::text), 0, Qt::AlignVCenter);
    return line;
}

QVBoxLayout* columnLayout(QWidget* column)
{
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(int(Theme::Layout::rowSpacing));
    return layout;
}

QWidget* listInset(QListView* list)
{
    // The rows keep the standard margin from the column's edges.
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(int(Theme::Space::md), 0, int(Theme::Space::md), 0);
    layout->addWidget(list);
    return holder;
}

} // namespace

ActivityView::ActivityView(RecordContext& context, QWidget* parent)
    : TavikWallpaper(Density::standard, parent)
    , m_review(new ActivityReview(context, this))
    , m_picker(new RangePicker)
    , m_banner(new TavikHeroBanner(u"활동 가지 살펴보기"_s,
                                   u"오늘 많이 머문 도메인과 아직 태스크에 연결되지 않은 기록을 한눈에 봅니다."_s,
                                   TavikHeroBanner::Mascot::peek, TavikIllustration::storybook, m_picker))
    , m_splitter(new TavikSplitter(Qt::Horizontal))
    , m_domainList(makeReviewList())
    , m_unlinkedList(makeReviewList())
{
    setWindowTitle(title());
    connect(m_picker, &RangePicker::changed, m_review, &ActivityReview::setDateFilter);

    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(domainColumn());
    m_splitter->addWidget(unlinkedColumn());
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);

    auto* layout = new QVBoxLayout(this);
    const int inset = int(Theme::Layout::sectionSpacing);
    layout->setContentsMargins(0, inset, 0, 0);
    layout->setSpacing(int(Theme::Layout::panelSpacing));
    auto* header = new QHBoxLayout;
    header->setContentsMargins(inset, 0, inset, 0);
    header->addWidget(m_banner);
    layout->addLayout(header);
    layout->addWidget(m_splitter, 1);
}

QString ActivityView::title()
{
    return u"Activity"_s;
}

QString ActivityView::badgeText(qsizetype count)
{
    return QString::number(count) + u" sessions"_s;
}

QWidget* ActivityView::domainColumn()
{
    auto* column = new ReviewColumn;
    column->setMinimumWidth(int(ActivityLayout::domainListMinWidth));
    QVBoxLayout* layout = columnLayout(column);
    QHBoxLayout* heading = headingLine(u"chart.bar.fill"_s, Theme::lagoon, u"Top domains"_s);
    heading->addStretch(1);
    layout->addLayout(heading);
    m_domainList->setModel(m_review->domainTotals());
    m_domainList->setItemDelegate(new DomainRow(m_domainList));
    m_domainList->setSelectionMode(QAbstractItemView::NoSelection);
    m_domainList->setAccessibleName(u"Top domains"_s);
    layout->addWidget(listInset(m_domainList), 1);
    return column;
}

QWidget* ActivityView::unlinkedColumn()
{
    auto* column = new ReviewColumn;
    column->setMinimumWidth(int(ActivityLayout::unlinkedListMinWidth));
    QVBoxLayout* layout = columnLayout(column);
    QHBoxLayout* heading = headingLine(u"link.badge.plus"_s, Theme::leafDeep, u"Unlinked sessions"_s);
    heading->addStretch(1);
    m_badge = tavikBadge(badgeText(0), Theme::lagoon);
    heading->addWidget(m_badge, 0, Qt::AlignVCenter);
    layout->addLayout(heading);

    UnlinkedSessionsModel* model = m_review->unlinkedSessions();
    auto* row = new UnlinkedRow(m_unlinkedList);
    m_unlinkedList->setModel(model);
    m_unlinkedList->setItemDelegate(row);
    m_unlinkedList->setSelectionMode(QAbstractItemView::NoSelection);
    m_unlinkedList->setAccessibleName(u"Unlinked sessions"_s);
    connect(row, &UnlinkedRow::linkMenuRequested, this,
            [this](const QModelIndex& index) { openLinkMenu(index.row()); });
    connect(m_unlinkedList, &QAbstractItemView::activated, this,
            [this](const QModelIndex& index) { openLinkMenu(index.row()); });
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model, signal, this, &ActivityView::updateBadge);
    connect(model, &QAbstractItemModel::modelReset, this, &ActivityView::updateBadge);
    layout->addWidget(listInset(m_unlinkedList), 1);
    return column;
}

void ActivityView::updateBadge()
{
    m_badge->setText(badgeText(m_review->unlinkedSessions()->rowCount()));
}

QMenu* ActivityView::openLinkMenu(int row)
{
    const auto session = m_review->unlinkedSessions()->sessionAt(row);
    if (!session)
        return nullptr;
    if (m_linkMenu)
        m_linkMenu->deleteLater();
    m_linkMenu = new QMenu(this);
    connect(m_linkMenu, &QMenu::aboutToHide, m_linkMenu, &QObject::deleteLater);
    TaskLinkMenu::addOpenTasks(*m_linkMenu, m_review->context(),
                               [review = QPointer(m_review), session](const std::shared_ptr<TaskModel>& task) {
                                   if (review)
                                       review->link(session, task);
                               });
    const QRect button =
        UnlinkedRow::linkMenuRect(m_unlinkedList->visualRect(m_review->unlinkedSessions()->index(row))).toAlignedRect();
    m_linkMenu->popup(m_unlinkedList->viewport()->mapToGlobal(button.bottomLeft()));
    return m_linkMenu;
}

void ActivityView::showEvent(QShowEvent* event)
{
    TavikWallpaper::showEvent(event);
    if (window() != this)
        window()->setWindowTitle(title());
    m_review->setActive(true);
}

void ActivityView::hideEvent(QHideEvent* event)
{
    TavikWallpaper::hideEvent(event);
    m_review->setActive(false);
}
