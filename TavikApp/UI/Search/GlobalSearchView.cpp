#include "GlobalSearchView.h"

#include "TavikApp/UI/Components/ShadowCache.h"
#include "TavikApp/UI/Components/TavikDivider.h"
#include "TavikApp/UI/Components/TavikIcon.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikListRow.h"
#include "TavikApp/UI/Components/TavikPaint.h"
#include "TavikApp/UI/Components/TavikSymbolView.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Components/ThemeController.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A plain button: its label and nothing else.
class EscButton : public QAbstractButton
{
public:
    EscButton()
    {
        setText(u"esc"_s);
        setFont(Theme::monoSmall());
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        return {fm.horizontalAdvance(text()) + 4, fm.height()};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(Theme::textMuted.current());
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

class ResultRow : public TavikListRow
{
public:
    ResultRow(const GlobalSearchResult& result, std::function<void()> open) : m_open(std::move(open))
    {
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setSpacing(int(Theme::Layout::rowSpacing));
        row->setContentsMargins(int(Theme::Space::md), int(Theme::Space::sm), int(Theme::Space::md),
                                int(Theme::Space::sm));
        row->addWidget(new TavikIcon(result.systemImage, 28, result.tint), 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(int(Theme::Space::xxs));
        QFont titleFont = Theme::body();
        titleFont.setWeight(QFont::Medium);
        auto* title = new TavikLabel(result.title, titleFont, Theme::text);
        title->setObjectName(u"title"_s);
        title->setElideMode(Qt::ElideRight);
        texts->addWidget(title);
        auto* subtitle = new TavikLabel(result.subtitle, Theme::caption(), Theme::textMuted);
        subtitle->setObjectName(u"subtitle"_s);
        subtitle->setWordWrap(true);
        texts->addWidget(subtitle);
        row->addLayout(texts, 1);
        row->addWidget(new TavikSymbolView(u"return"_s, Theme::pixelSize(Theme::TextStyle::caption), Theme::textMuted),
                       0, Qt::AlignVCenter);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_open();
    }

private:
    std::function<void()> m_open;
};

} // namespace

SearchQueryField::SearchQueryField(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this] { Q_EMIT queryChanged(query()); });
}

QString SearchQueryField::query() const
{
    if (m_preedit.isEmpty())
        return text();
    QString out = text();
    out.insert(qBound(0, cursorPosition(), int(out.size())), m_preedit);
    return out;
}

void SearchQueryField::inputMethodEvent(QInputMethodEvent* event)
{
    const QString before = query();
    m_preedit = event->preeditString();
    QLineEdit::inputMethodEvent(event);
    if (query() != before)
        Q_EMIT queryChanged(query());
}

GlobalSearchView::GlobalSearchView(RecordContext& context, std::function<void(ContentView::SidebarItem)> onNavigate,
                                   std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent)
    , m_search(std::make_unique<GlobalSearch>(context))
    , m_onNavigate(std::move(onNavigate))
    , m_dismiss(std::move(dismiss))
    , m_panel(new QWidget(this))
    , m_field(new SearchQueryField)
    , m_esc(new EscButton)
    , m_scroll(new QScrollArea)
    , m_resultsBox(new QWidget)
    , m_resultsLayout(new QVBoxLayout(m_resultsBox))
    , m_message(new TavikLabel(QString(), Theme::body(), Theme::textMuted))
{
    setObjectName(u"GlobalSearchView"_s);
    m_panel->setObjectName(u"SearchPanel"_s);
    m_panel->setFixedWidth(int(SearchLayout::overlayWidth));
    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* searchRow = new QHBoxLayout;
    const int section = int(Theme::Space::section);
    searchRow->setContentsMargins(section, section, section, section);
    searchRow->setSpacing(int(Theme::Space::md));
    searchRow->addWidget(
        new TavikSymbolView(u"magnifyingglass"_s, Theme::pixelSize(Theme::TextStyle::title), Theme::textMuted), 0,
        Qt::AlignVCenter);
    m_field->setFrame(false);
    m_field->setPlaceholderText(u"할 일 · 메모 · 회의록 · 알림 검색…"_s);
    m_field->setFont(Theme::title());
    applyFieldColors();
    // A widget with a palette of its own is not told of a new application palette.
    connect(&ThemeController::shared(), &ThemeController::appearanceChanged, this, &GlobalSearchView::applyFieldColors);
    searchRow->addWidget(m_field, 1);
    searchRow->addWidget(m_esc, 0, Qt::AlignVCenter);
    column->addLayout(searchRow);
    column->addWidget(new TavikDivider);

    const int md = int(Theme::Space::md);
    m_resultsLayout->setContentsMargins(md, md, md, md);
    m_resultsLayout->setSpacing(int(Theme::Space::xs));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setContentsMargins(0, int(Theme::Space::screen), 0, int(Theme::Space::screen));
    // Its line keeps its room while a scan has nothing to say yet.
    m_message->setMinimumHeight(m_message->fontMetrics().height() + 2 * int(Theme::Space::screen));
    m_resultsLayout->addWidget(m_message);
    m_resultsLayout->addStretch(1);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_resultsBox);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_resultsBox->setAutoFillBackground(false);
    column->addWidget(m_scroll);

    connect(m_field, &SearchQueryField::queryChanged, m_search.get(), &GlobalSearch::setQuery);
    connect(m_field, &QLineEdit::returnPressed, this, &GlobalSearchView::openFirst);
    connect(m_esc, &QAbstractButton::clicked, this, [this] { m_dismiss(); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { m_dismiss(); });
    connect(m_search.get(), &GlobalSearch::resultsChanged, this, &GlobalSearchView::rebuildRows);
    rebuildRows();
}

GlobalSearchView::~GlobalSearchView() = default;

QString GlobalSearchView::emptyText() const
{
    return m_message->isVisibleTo(m_resultsBox) ? m_message->text() : QString();
}

void GlobalSearchView::applyFieldColors()
{
    QPalette colors = m_field->palette();
    colors.setColor(QPalette::Base, Qt::transparent);
    colors.setColor(QPalette::Text, Theme::text.current());
    colors.setColor(QPalette::PlaceholderText, Theme::textMuted.current());
    m_field->setPalette(colors);
}

void GlobalSearchView::focusField()
{
    m_field->setFocus(Qt::OtherFocusReason);
}

void GlobalSearchView::navigate(const Result& result)
{
    const auto destination = result.destination;
    m_onNavigate(destination);
    m_dismiss();
}

void GlobalSearchView::openFirst()
{
    if (const std::optional<Result> first = m_search->first())
        navigate(*first);
}

void GlobalSearchView::rebuildRows()
{
    for (QWidget* row : std::as_const(m_rows)) {
        m_resultsLayout->removeWidget(row);
        row->deleteLater();
    }
    m_rows.clear();
    const QList<Result>& results = m_search->results();
    if (m_search->queryIsEmpty())
        m_message->setText(u"검색어를 입력하세요"_s);
    else if (results.isEmpty())
        // Nothing yet while the scan goes on: the line keeps its room.
        m_message->setText(m_search->searching() ? QString() : u"일치하는 결과가 없어요"_s);
    m_message->setVisible(results.isEmpty());
    int at = 0;
    for (const Result& result : results) {
        auto* row = new ResultRow(result, [this, result] { navigate(result); });
        m_resultsLayout->insertWidget(at++, row);
        // Shown now, not on the layout's later turn: the height below counts it.
        row->show();
        m_rows.append(row);
    }
    m_resultsLayout->invalidate();
    const int width = int(SearchLayout::overlayWidth);
    const int wanted = m_resultsLayout->hasHeightForWidth() ? m_resultsLayout->totalHeightForWidth(width)
                                                            : m_resultsLayout->totalSizeHint().height();
    m_scroll->setFixedHeight(qMin(wanted, int(SearchLayout::resultsMaxHeight)));
    placePanel();
}

void GlobalSearchView::placePanel()
{
    m_panel->adjustSize();
    const int x = (width() - m_panel->width()) / 2;
    m_panel->move(x, int(SearchLayout::topInset));
    update();
}

void GlobalSearchView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.28f));
    const QRectF surface(m_panel->geometry());
    ShadowCache::paint(p, surface, Theme::Radius::emphasis, Theme::Shadow::mdColor, Theme::Shadow::mdRadius,
                       Theme::Shadow::mdY);
    p.setRenderHint(QPainter::Antialiasing);
    TavikPaint::roundedSurface(p, surface.adjusted(0.5, 0.5, -0.5, -0.5), Theme::Radius::emphasis,
                               Theme::surface.current(), Theme::border.current());
}

void GlobalSearchView::mousePressEvent(QMouseEvent* event)
{
    // Presses on the panel stay there; only the backdrop closes.
    if (event->button() == Qt::LeftButton && !m_panel->geometry().contains(event->position().toPoint()))
        m_dismiss();
}

void GlobalSearchView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placePanel();
}
