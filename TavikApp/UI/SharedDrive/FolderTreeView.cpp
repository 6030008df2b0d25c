#include "FolderTreeView.h"

#include "TavikApp/UI/Components/TavikSymbols.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/Utils/OutsideText.h"

#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace {

QFont nameFont(bool selected)
{
    return Theme::font(Theme::TextStyle::body, Theme::Design::rounded, selected ? QFont::DemiBold : QFont::Normal);
}

} // namespace

FolderNodeRow::FolderNodeRow(const SharedDriveArea& area, QObject* parent) : QStyledItemDelegate(parent), m_area(area)
{
}

void FolderNodeRow::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool selected = index.data(idRole).toString() == m_area.selectedFolderId();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF row = QRectF(option.rect).adjusted(0, 1, 0, -1);
    if (selected) {
        QPainterPath shape;
        shape.addRoundedRect(row, Theme::Radius::control, Theme::Radius::control);
        painter->fillPath(shape, Theme::leafDeep.opacity(0.12).current());
    }
    const QRectF inner = row.adjusted(Theme::Space::sm, Theme::Space::xs, -Theme::Space::sm, -Theme::Space::xs);
    const QFont font = nameFont(selected);
    const qreal symbolSize = QFontMetricsF(font).height();
    const QRectF symbol(inner.left(), inner.center().y() - symbolSize / 2, symbolSize, symbolSize);
    TavikSymbols::paint(*painter, symbol, index.data(symbolRole).toString(),
                        (selected ? Theme::leafDeep : Theme::textMuted).current());
    painter->setFont(font);
    painter->setPen((selected ? Theme::leafDeep : Theme::text).current());
    const QRectF text = inner.adjusted(symbolSize + Theme::Space::sm, 0, 0, 0);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      QFontMetricsF(font).elidedText(OutsideText::shown(index.data(Qt::DisplayRole).toString()),
                                                     Qt::ElideRight, text.width()));
    painter->restore();
}

QSize FolderNodeRow::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const QFontMetrics metrics(nameFont(true));
    const int width = metrics.height() + int(Theme::Space::sm) * 3
        + metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString());
    return {width, metrics.height() + int(Theme::Space::xs) * 2 + 2};
}

FolderTreeView::FolderTreeView(const QList<WebFolderNode>& nodes, SharedDriveArea& area, QWidget* parent)
    : QTreeWidget(parent)
    , m_area(area)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setIndentation(indentation() + levelIndent);
    setRootIsDecorated(true);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(u"QTreeWidget { background: transparent; }"_s);
    setItemDelegate(new FolderNodeRow(area, this));
    setAccessibleName(u"폴더"_s);
    addNodes(nodes, nullptr);
    expandAll();
    connect(this, &QTreeWidget::itemPressed, this, &FolderTreeView::press);
    connect(this, &QTreeWidget::itemActivated, this, &FolderTreeView::press);
    // A group stays open whatever the disclosure control is asked.
    connect(this, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem* item) { item->setExpanded(true); });
    connect(&area, &SharedDriveArea::selectedFolderChanged, viewport(), qOverload<>(&QWidget::update));
}

void FolderTreeView::addNodes(const QList<WebFolderNode>& nodes, QTreeWidgetItem* parent)
{
    for (const WebFolderNode& node : nodes) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
        item->setText(0, node.name);
        item->setData(0, FolderNodeRow::idRole, node.id);
        item->setData(0, FolderNodeRow::symbolRole, node.systemImage);
        item->setFlags(Qt::ItemIsEnabled);
        addNodes(node.children, item);
    }
}

void FolderTreeView::press(QTreeWidgetItem* item)
{
    if (item && item->childCount() == 0)
        m_area.setSelectedFolderId(item->data(0, FolderNodeRow::idRole).toString());
}

QTreeWidgetItem* FolderTreeView::itemFor(const QString& id) const
{
    for (QTreeWidgetItemIterator it(const_cast<FolderTreeView*>(this)); *it; ++it) {
        if ((*it)->data(0, FolderNodeRow::idRole).toString() == id)
            return *it;
    }
    return nullptr;
}

QSize FolderTreeView::sizeHint() const
{
    int height = 0;
    int width = 0;
    int depth = 0;
    for (QTreeWidgetItemIterator it(const_cast<FolderTreeView*>(this)); *it; ++it) {
        const QModelIndex index = indexFromItem(*it);
        const QSize row = itemDelegate()->sizeHint(QStyleOptionViewItem(), index);
        height += row.height();
        depth = 0;
        for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
            ++depth;
        width = std::max(width, row.width() + (depth + 1) * indentation());
    }
    return {width, height + 2 * frameWidth()};
}
