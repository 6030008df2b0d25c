#include "TavikHeroBanner.h"

#include "TavikApp/UI/Components/LeafBranchView.h"
#include "TavikApp/UI/Components/TavikAccessibility.h"
#include "TavikApp/UI/Components/TavikAssetImage.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPaint.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QHash>
#include <QLayout>
#include <QPainter>
#include <algorithm>
#include <optional>

// The mascot in its 100-point box on a faint cream tile. Painted here, so the
// picture is decoded only when the box is drawn.
class TavikHeroBanner::MascotBox : public QWidget
{
public:
    explicit MascotBox(Picture picture)
        : m_picture(picture)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        TavikAccessibility::markDecorative(this);
        const int side = int(Theme::Layout::heroMascotBox);
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRectF box(rect());
        TavikPaint::roundedSurface(p, box, Theme::Radius::card, Theme::cream.opacity(0.62).current(),
                                   Theme::border.current());
        TavikAssetImage::paint(p, box, toRaw(m_picture.illustration), m_picture.size);
    }

private:
    Picture m_picture;
};

// Both arrangements of the banner's four parts, chosen by the width.
class TavikHeroBanner::Layout : public QLayout
{
public:
    enum Part { title, subtitle, accessory, box, partCount };

    explicit Layout(QWidget* parent)
        : QLayout(parent)
    {
        setContentsMargins(0, 0, 0, 0);
    }
    ~Layout() override { qDeleteAll(m_items); }

    void addItem(QLayoutItem* item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int i) const override { return i >= 0 && i < m_items.size() ? m_items[i] : nullptr; }
    QLayoutItem* takeAt(int i) override { return i >= 0 && i < m_items.size() ? m_items.takeAt(i) : nullptr; }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    // Kept until a part's hints change: a layout pass asks the same widths many times.
    int heightForWidth(int width) const override
    {
        if (const auto it = m_heights.constFind(width); it != m_heights.constEnd())
            return *it;
        const int height = arrange(QRect(0, 0, width, 0), false);
        m_heights.insert(width, height);
        return height;
    }
    void invalidate() override
    {
        m_heights.clear();
        m_columnWidth.reset();
        QLayout::invalidate();
    }
    QSize sizeHint() const override { return {sideBySideWidth(), heightForWidth(sideBySideWidth())}; }
    QSize minimumSize() const override
    {
        int width = int(Theme::Layout::heroMascotBox);
        for (QLayoutItem* item : m_items)
            width = qMax(width, item->minimumSize().width());
        return {width, heightForWidth(width)};
    }
    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }

    // The ideal width of the text column: title, subtitle up to its cap, accessory.
    int columnWidth() const
    {
        if (m_columnWidth)
            return *m_columnWidth;
        const auto* titleLabel = static_cast<TavikLabel*>(m_items[title]->widget());
        const auto* subtitleLabel = static_cast<TavikLabel*>(m_items[subtitle]->widget());
        m_columnWidth = std::max({titleLabel->naturalWidth(),
                                  qMin(subtitleLabel->naturalWidth(), int(Theme::Hero::subtitleMaxWidth)),
                                  m_items[accessory]->sizeHint().width()});
        return *m_columnWidth;
    }
    int sideBySideWidth() const
    {
        return int(leadingPadding + columnWidth() + rowSpacing + minimumGap + rowSpacing + Theme::Layout::heroMascotBox);
    }
    bool sideBySide(int width) const { return width >= sideBySideWidth(); }

private:
    int heightOf(Part part, int width) const
    {
        QLayoutItem* item = m_items[part];
        return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    }

    // The text column (title, subtitle, accessory) from `top`, `width` wide; its height.
    int column(int left, int top, int width, bool apply) const
    {
        const int subtitleWidth = qMin(width, int(Theme::Hero::subtitleMaxWidth));
        const int accessoryWidth = qMin(width, m_items[accessory]->sizeHint().width());
        const int titleHeight = heightOf(title, width);
        const int subtitleHeight = heightOf(subtitle, subtitleWidth);
        const int accessoryHeight = heightOf(accessory, accessoryWidth);
        const int subtitleTop = top + titleHeight + int(textSpacing);
        const int accessoryTop = subtitleTop + subtitleHeight + int(columnSpacing);
        if (apply) {
            m_items[title]->setGeometry(QRect(left, top, width, titleHeight));
            m_items[subtitle]->setGeometry(QRect(left, subtitleTop, subtitleWidth, subtitleHeight));
            m_items[accessory]->setGeometry(QRect(left, accessoryTop, accessoryWidth, accessoryHeight));
        }
        return accessoryTop + accessoryHeight - top;
    }

    int arrange(const QRect& rect, bool apply) const
    {
        if (m_items.size() != partCount)
            return 0;
        const int side = int(Theme::Layout::heroMascotBox);
        if (sideBySide(rect.width())) {
            const int left = rect.left() + int(leadingPadding);
            const int width = rect.width() - (sideBySideWidth() - columnWidth());
            const int columnHeight = column(left, 0, width, false);
            const int height = qMax(columnHeight, side);
            if (apply) {
                column(left, rect.top() + (height - columnHeight) / 2, width, true);
                m_items[box]->setGeometry(QRect(rect.right() + 1 - side, rect.top() + (height - side) / 2, side, side));
            }
            return height;
        }
        const int columnHeight = column(rect.left(), rect.top(), rect.width(), apply);
        const int boxTop = rect.top() + columnHeight + int(columnSpacing);
        if (apply)
            m_items[box]->setGeometry(QRect(rect.left() + (rect.width() - side) / 2, boxTop, side, side));
        return columnHeight + int(columnSpacing) + side;
    }

    QList<QLayoutItem*> m_items;
    mutable QHash<int, int> m_heights;
    mutable std::optional<int> m_columnWidth;
};

TavikHeroBanner::TavikHeroBanner(const QString& title, const QString& subtitle, Mascot mascot,
                                 std::optional<TavikIllustration> illustration, QWidget* accessory, QWidget* parent)
    : TavikCard(false, parent)
    , m_title(new TavikLabel(title, Theme::hero(), Theme::text))
    , m_subtitle(new TavikLabel(subtitle, Theme::body(), Theme::textMuted))
    , m_accessory(accessory)
    , m_box(new MascotBox(picture(mascot, illustration)))
    , m_layout(new Layout(this))
{
    m_title->setWordWrap(true);
    m_subtitle->setWordWrap(true);
    if (!m_accessory) {
        auto* branch = new LeafBranchView(branchWidth);
        branch->setOpacity(branchOpacity);
        m_accessory = branch;
    }
    // In this order: the layout knows its parts by position.
    m_layout->addWidget(m_title);
    m_layout->addWidget(m_subtitle);
    m_layout->addWidget(m_accessory);
    m_layout->addWidget(m_box);
}

TavikHeroBanner::Picture TavikHeroBanner::picture(Mascot mascot, std::optional<TavikIllustration> illustration)
{
    if (illustration)
        return {*illustration, 94};
    switch (mascot) {
    case Mascot::hanging: return {TavikIllustration::hangingBranch, 86};
    case Mascot::sleeping: return {TavikIllustration::sleeping, 86};
    case Mascot::peek: break;
    }
    return {TavikIllustration::peek, 94};
}

int TavikHeroBanner::sideBySideWidth() const
{
    const QMargins m = contentsMargins();
    return m_layout->sideBySideWidth() + m.left() + m.right();
}

bool TavikHeroBanner::isSideBySide() const
{
    return m_layout->sideBySide(contentsRect().width());
}
