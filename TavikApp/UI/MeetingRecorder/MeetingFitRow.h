#pragma once

#include <QLayout>

// Items side by side when their ideal widths fit, else one above the other
// (leading-aligned, or trailing for items added with Qt::AlignRight);
// decided again at every layout pass. A stretch of `gap` or more stands
// before the trailing items of a row.
class MeetingFitRow : public QLayout
{
    Q_OBJECT

public:
    MeetingFitRow(int rowSpacing, int columnSpacing, QWidget* parent = nullptr);
    ~MeetingFitRow() override;

    void addWidget(QWidget* widget, Qt::Alignment alignment = {});
    void addLayout(QLayout* layout, Qt::Alignment alignment = {});
    bool isSideBySide() const { return m_sideBySide; }
    // The width the side-by-side arrangement asks for.
    int rowWidth() const;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(m_items.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

private:
    int arrange(const QRect& rect, bool apply) const;
    int itemHeight(QLayoutItem* item, int width) const;

    QList<QLayoutItem*> m_items;
    int m_rowSpacing;
    int m_columnSpacing;
    mutable bool m_sideBySide = true;
};
