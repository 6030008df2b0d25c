#include "TavikPanel.h"

#include "TavikApp/UI/Components/TavikIcon.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

TavikPanel::TavikPanel(const QString& title, const QString& systemImage, QWidget* accessory, QWidget* content,
                       QWidget* parent)
    : TavikCard(false, parent)
    , m_icon(new TavikIcon(systemImage, iconSize))
    , m_title(new TavikLabel(title, Theme::heading(), Theme::text))
    , m_accessory(accessory)
    , m_content(content)
    , m_header(new QHBoxLayout)
{
    setAccessibleName(title);
    QHBoxLayout* header = m_header;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(int(headerSpacing));
    header->addWidget(m_icon, 0, Qt::AlignVCenter);
    header->addWidget(m_title, 0, Qt::AlignVCenter);
    header->addStretch(1);
    if (accessory)
        header->addWidget(accessory, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(Theme::Layout::panelHeaderGap));
    column->addLayout(header);
    // Height to spare goes to the content, never to the header.
    m_title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (content)
        column->addWidget(content, 1);
}

void TavikPanel::setAccessory(QWidget* accessory)
{
    if (accessory == m_accessory)
        return;
    delete m_accessory;
    m_accessory = accessory;
    if (accessory)
        m_header->addWidget(accessory, 0, Qt::AlignVCenter);
}
