#pragma once

#include "TavikApp/State/Today/TodayData.h"

#include <QWidget>

class TavikIconButton;
class TavikLabel;

// One visited page of today in the done panel: its title (the URL as
// tooltip), its domain, its time and, for a web address, a button that
// opens it in the desktop's browser. Kept while its URL is listed and
// updated in place.
class TodayPageRow : public QWidget
{
    Q_OBJECT

public:
    explicit TodayPageRow(const TodayData::PageDwellEntry& entry, QWidget* parent = nullptr);

    void setEntry(const TodayData::PageDwellEntry& entry);
    const TodayData::PageDwellEntry& entry() const { return m_entry; }

    TavikLabel* titleLabel() const { return m_title; }
    TavikLabel* domainLabel() const { return m_domain; }
    TavikLabel* timeLabel() const { return m_time; }
    // Hidden for an address that is not http(s) with a host.
    TavikIconButton* openButton() const { return m_open; }

private:
    TodayData::PageDwellEntry m_entry;
    TavikLabel* m_title;
    TavikLabel* m_domain;
    TavikLabel* m_time;
    TavikIconButton* m_open;
};
