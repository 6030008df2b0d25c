#include "TavikScreenContent.h"

#include <QLayout>
#include <utility>

// One item, as wide as offered up to a cap, at the leading edge, full height.
class TavikScreenContent::Layout : public QLayout
{
public:
    Layout(QWidget* parent, std::optional<qreal> cap)
        : QLayout(parent)
        , m_cap(cap)
    {
    }
    ~Layout() override { delete m_item; }

    void addItem(QLayoutItem* item) override
    {
        delete m_item;
        m_item = item;
    }
    int count() const override { return m_item ? 1 : 0; }
    QLayoutItem* itemAt(int index) const override { return index == 0 ? m_item : nullptr; }
    QLayoutItem* takeAt(int index) override
    {
        if (index != 0)
            return nullptr;
        return std::exchange(m_item, nullptr);
    }
    void setContent(QLayout* content)
    {
        addChildLayout(content);
        addItem(content);
    }

    Qt::Orientations expandingDirections() const override { return Qt::Horizontal | Qt::Vertical; }

    QSize sizeHint() const override { return outer(m_item ? capped(m_item->sizeHint()) : QSize()); }
    QSize minimumSize() const override { return outer(m_item ? capped(m_item->minimumSize()) : QSize()); }
    bool hasHeightForWidth() const override { return m_item && m_item->hasHeightForWidth(); }
    int heightForWidth(int width) const override
    {
        const QMargins m = contentsMargins();
        const int inner = capWidth(width - m.left() - m.right());
        return m_item->heightForWidth(inner) + m.top() + m.bottom();
    }

    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        if (!m_item)
            return;
        const QRect inner = rect.marginsRemoved(contentsMargins());
        m_item->setGeometry(QRect(inner.topLeft(), QSize(capWidth(inner.width()), inner.height())));
    }

private:
    int capWidth(int width) const { return m_cap ? qMin(width, int(*m_cap)) : width; }
    QSize capped(QSize size) const { return {capWidth(size.width()), size.height()}; }
    QSize outer(QSize size) const { return size.grownBy(contentsMargins()); }

    std::optional<qreal> m_cap;
    QLayoutItem* m_item = nullptr;
};

TavikScreenContent::TavikScreenContent(QWidget* content, qreal padding, std::optional<qreal> maxWidth, QWidget* parent)
    : QWidget(parent)
    , m_padding(padding)
    , m_maxWidth(maxWidth)
{
    makeLayout()->addWidget(content);
}

TavikScreenContent::TavikScreenContent(QLayout* content, qreal padding, std::optional<qreal> maxWidth, QWidget* parent)
    : QWidget(parent)
    , m_padding(padding)
    , m_maxWidth(maxWidth)
{
    makeLayout()->setContent(content);
}

TavikScreenContent::Layout* TavikScreenContent::makeLayout()
{
    auto* layout = new Layout(this, m_maxWidth);
    const int pad = qRound(m_padding);
    layout->setContentsMargins(pad, pad, pad, pad);
    return layout;
}

QRect TavikScreenContent::contentRect() const
{
    QLayoutItem* item = layout() ? layout()->itemAt(0) : nullptr;
    return item ? item->geometry() : QRect();
}

TavikScreenContent* tavikScreenContent(QWidget* content, qreal padding, std::optional<qreal> maxWidth)
{
    return new TavikScreenContent(content, padding, maxWidth);
}

TavikScreenContent* tavikScreenContent(QLayout* content, qreal padding, std::optional<qreal> maxWidth)
{
    return new TavikScreenContent(content, padding, maxWidth);
}
