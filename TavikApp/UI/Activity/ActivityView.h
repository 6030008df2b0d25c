#pragma once

#include "TavikApp/State/Activity/ActivityReview.h"
#include "TavikApp/UI/Components/TavikWallpaper.h"

#include <QPointer>

class QListView;
class QMenu;
class QSplitter;
class RangePicker;
class RecordContext;
class TavikBadge;
class TavikHeroBanner;

// The screen's own sizes (points).
namespace ActivityLayout {
inline constexpr qreal rangePickerWidth = 340;
inline constexpr qreal domainListMinWidth = 320;
inline constexpr qreal unlinkedListMinWidth = 380;
inline constexpr qreal linkMenuWidth = 130;
} // namespace ActivityLayout

// The review of the tracked browsing: for the chosen range, the domains where
// the most time went beside the sessions without a task, each of which can
// be linked to an open task by hand. Nothing in the program opens it; a host
// builds it over the main record context (the one the shell hands out) and
// shows it.
class ActivityView : public TavikWallpaper
{
    Q_OBJECT

public:
    using DateFilter = ActivityReview::DateFilter;

    explicit ActivityView(RecordContext& context, QWidget* parent = nullptr);

    static QString title();
    // "<n> sessions", for every count alike.
    static QString badgeText(qsizetype count);

    ActivityReview* review() const { return m_review; }
    RangePicker* rangePicker() const { return m_picker; }
    TavikHeroBanner* banner() const { return m_banner; }
    QSplitter* splitter() const { return m_splitter; }
    QListView* domainList() const { return m_domainList; }
    QListView* unlinkedList() const { return m_unlinkedList; }
    TavikBadge* badge() const { return m_badge; }

    // Opens the link menu of an unlinked row below its button (filled now
    // with the open tasks) and returns it.
    QMenu* openLinkMenu(int row);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* domainColumn();
    QWidget* unlinkedColumn();
    void updateBadge();

    ActivityReview* m_review;
    RangePicker* m_picker;
    TavikHeroBanner* m_banner;
    QSplitter* m_splitter;
    QListView* m_domainList;
    QListView* m_unlinkedList;
    TavikBadge* m_badge = nullptr;
    QPointer<QMenu> m_linkMenu;
};
