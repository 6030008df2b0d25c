#include "TodayDocsPanel.h"

#include "TavikApp/State/Today/TodayState.h"
#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikEmptyState.h"
#include "TavikApp/UI/Components/TavikPanel.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Dashboard/GwsDocRow.h"
#include "TavikAppCore/Services/ReportBuilder.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

TodayDocsPanel::TodayDocsPanel(TodayState& today, TavikPanel* frame)
    : QWidget(frame->content())
    , m_today(today)
    , m_total(new TavikBadge(QString(), Theme::success))
    , m_count(new TavikBadge(QString(), Theme::lagoon))
    , m_empty(new TavikEmptyState(emptyText, TavikEmptyState::Options{.sleeping = true}))
{
    setObjectName(QStringLiteral("TodayDocsPanel"));
    auto* accessory = new QWidget;
    auto* badges = new QHBoxLayout(accessory);
    badges->setContentsMargins(0, 0, 0, 0);
    badges->setSpacing(int(Theme::Space::sm));
    badges->addWidget(m_total);
    badges->addWidget(m_count);
    frame->setAccessory(accessory);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(Theme::Space::xs));
    column->addWidget(m_empty);
    auto* list = new QVBoxLayout;
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(int(Theme::Space::xs));
    column->addLayout(list);
    m_rows = std::make_unique<TodayKeyedRows<GwsDocRow, QUuid>>(list);
    frame->content()->layout()->addWidget(this);

    connect(&m_today, &TodayState::snapshotChanged, this, &TodayDocsPanel::refresh);
    refresh();
}

TodayDocsPanel::~TodayDocsPanel() = default;

const QList<GwsDocRow*>& TodayDocsPanel::rows() const
{
    return m_rows->rows();
}

double TodayDocsPanel::totalSeconds(const TodayData& snapshot)
{
    double total = 0;
    for (const auto& doc : snapshot.todayDocs)
        total += snapshot.docSecondsFor(doc);
    return total;
}

void TodayDocsPanel::refresh()
{
    const TodayData& s = m_today.snapshot();
    const double total = totalSeconds(s);
    m_total->setVisible(total >= 60);
    m_total->setText(ReportBuilder::format(total));
    m_count->setText(QString::number(s.todayDocs.size()) + QStringLiteral("건"));
    m_empty->setVisible(s.todayDocs.isEmpty());
    m_rows->sync(
        s.todayDocs, maxRows, [](const TodayData::Doc& doc) { return doc->id(); },
        [&](const TodayData::Doc& doc) { return new GwsDocRow(doc, s.docSecondsFor(doc)); },
        [&](GwsDocRow* row, const TodayData::Doc& doc) { row->setDoc(doc, s.docSecondsFor(doc)); });
}
