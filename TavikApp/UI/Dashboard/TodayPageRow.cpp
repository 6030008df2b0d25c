#include "TodayPageRow.h"

#include "TavikApp/UI/Components/TavikIconButton.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/Utils/DesktopOpener.h"
#include "TavikApp/Utils/OutsideText.h"
#include "TavikApp/Utils/UrlText.h"
#include "TavikAppCore/Services/ReportBuilder.h"

#include <QHBoxLayout>

using namespace Qt::StringLiterals;

TodayPageRow::TodayPageRow(const TodayData::PageDwellEntry& entry, QWidget* parent)
    : QWidget(parent)
    , m_title(new TavikLabel(QString(), Theme::font(Theme::TextStyle::body, Theme::Design::standard, QFont::DemiBold),
                             Theme::text))
    , m_domain(new TavikLabel(QString(), Theme::caption(), Theme::textMuted))
    , m_time(new TavikLabel(QString(), Theme::font(Theme::TextStyle::caption, Theme::Design::standard, QFont::DemiBold),
                            Theme::text))
    , m_open(tavikIconButton(u"arrow.up.right.square"_s, Theme::link))
{
    m_title->setElideMode(Qt::ElideRight);
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_open->setToolTip(u"바로가기"_s);
    m_open->setAccessibleName(u"바로가기"_s);
    // Rows without the button keep its room: the times stay in one column.
    QSizePolicy keep = m_open->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_open->setSizePolicy(keep);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(Theme::Space::sm));
    row->addWidget(m_title, 1);
    row->addWidget(m_domain);
    row->addWidget(m_time);
    row->addWidget(m_open);
    connect(m_open, &QAbstractButton::clicked, this, [this] {
        // Checked again at the press: the entry may have changed since.
        if (const auto url = webUrlFromText(m_entry.url))
            DesktopOpener::open(*url);
    });
    setEntry(entry);
}

void TodayPageRow::setEntry(const TodayData::PageDwellEntry& entry)
{
    m_entry = entry;
    m_title->setText(entry.displayTitle());
    m_title->setToolTip(OutsideText::toolTip(entry.url));
    const QString domain = entry.domain.value_or(QString());
    m_domain->setText(domain);
    m_domain->setVisible(!domain.isEmpty());
    m_time->setText(ReportBuilder::format(entry.seconds));
    m_open->setVisible(webUrlFromText(entry.url).has_value());
}
