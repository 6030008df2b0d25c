#pragma once

#include "GlobalSearch.h"
#include "TavikApp/UI/MainWindow/ContentView.h"

#include <QLineEdit>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QScrollArea;
class QVBoxLayout;
class TavikLabel;

namespace SearchLayout {
inline constexpr qreal overlayWidth = 560;
inline constexpr qreal resultsMaxHeight = 360;
inline constexpr qreal topInset = 80;
} // namespace SearchLayout

// The search field: its query is the text plus the input method's
// composition, so a syllable still being composed counts.
class SearchQueryField : public QLineEdit
{
    Q_OBJECT

public:
    explicit SearchQueryField(QWidget* parent = nullptr);
    QString query() const;
    QString preedit() const { return m_preedit; }

Q_SIGNALS:
    void queryChanged(const QString& query);

protected:
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    QString m_preedit;
};

// The global search overlay: a dimmed backdrop over the whole content and,
// hanging below its top, a panel with the search field, an "esc" button and
// the hits. Return opens the first hit; a click on a hit opens it; Escape,
// "esc" and a click on the backdrop close. Opening a hit calls `onNavigate`
// with its destination, then `dismiss`. Texts of records are plain text.
class GlobalSearchView : public QWidget
{
    Q_OBJECT

public:
    using Result = GlobalSearchResult;

    GlobalSearchView(RecordContext& context, std::function<void(ContentView::SidebarItem)> onNavigate,
                     std::function<void()> dismiss, QWidget* parent = nullptr);
    ~GlobalSearchView() override;

    GlobalSearch& search() const { return *m_search; }
    SearchQueryField* field() const { return m_field; }
    QWidget* panel() const { return m_panel; }
    QAbstractButton* escButton() const { return m_esc; }
    // The text shown in place of rows, empty while rows are shown.
    QString emptyText() const;
    QList<QWidget*> rows() const { return m_rows; }

    void focusField();
    void navigate(const Result& result);
    // Return: the first hit, when there is one.
    void openFirst();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildRows();
    void applyFieldColors();
    void placePanel();

    std::unique_ptr<GlobalSearch> m_search;
    std::function<void(ContentView::SidebarItem)> m_onNavigate;
    std::function<void()> m_dismiss;
    QWidget* m_panel;
    SearchQueryField* m_field;
    QAbstractButton* m_esc;
    QScrollArea* m_scroll;
    QWidget* m_resultsBox;
    QVBoxLayout* m_resultsLayout;
    TavikLabel* m_message;
    QList<QWidget*> m_rows;
};
