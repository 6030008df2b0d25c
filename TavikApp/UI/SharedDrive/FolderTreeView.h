#pragma once

#include "TavikApp/State/SharedDrive/SharedDriveArea.h"

#include <QStyledItemDelegate>
#include <QTreeWidget>

// One folder row: its symbol and name, highlighted while it is the selected
// folder (exact comparison of identifiers).
class FolderNodeRow : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int idRole = Qt::UserRole + 1;
    static constexpr int symbolRole = Qt::UserRole + 2;

    explicit FolderNodeRow(const SharedDriveArea& area, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const SharedDriveArea& m_area;
};

// The fixed folder tree, always open: folders with children are groups that
// cannot be selected or closed; pressing any other folder selects it. Each
// level stands 16 points further in than the branch indicator puts it.
class FolderTreeView : public QTreeWidget
{
    Q_OBJECT

public:
    static constexpr int levelIndent = 16;

    FolderTreeView(const QList<WebFolderNode>& nodes, SharedDriveArea& area, QWidget* parent = nullptr);

    // The row of a folder, null when it is not in the tree.
    QTreeWidgetItem* itemFor(const QString& id) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    void addNodes(const QList<WebFolderNode>& nodes, QTreeWidgetItem* parent);
    void press(QTreeWidgetItem* item);

    SharedDriveArea& m_area;
};
