#include "DashboardRowLayout.h"

#include "TavikApp/UI/Components/TavikIconButton.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikSymbolView.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QFontInfo>
#include <QHBoxLayout>

using namespace Qt::StringLiterals;

DashboardRowLayout DashboardRowLayout::build(QWidget* owner)
{
    DashboardRowLayout parts{};
    parts.row = new QHBoxLayout(owner);
    parts.row->setContentsMargins(0, int(Theme::Space::xxs), 0, int(Theme::Space::xxs));
    parts.row->setSpacing(int(Theme::Space::md));
    parts.icon = new TavikSymbolView(u"doc.text"_s, QFontInfo(Theme::body()).pixelSize(), Theme::textMuted);
    parts.row->addWidget(parts.icon);
    auto* column = new QVBoxLayout;
    column->setSpacing(int(Theme::Space::xxs));
    QFont titleFont = Theme::body();
    titleFont.setWeight(QFont::DemiBold);
    parts.title = new TavikLabel(QString(), titleFont, Theme::text);
    parts.title->setElideMode(Qt::ElideRight);
    column->addWidget(parts.title);
    parts.detail = new QHBoxLayout;
    parts.detail->setSpacing(int(Theme::Space::md));
    column->addLayout(parts.detail);
    parts.row->addLayout(column, 1);
    // As tall as its buttons, shown or not: rows without one stay in step.
    parts.row->addStrut(int(Theme::Layout::iconButton + 2 * TavikIconButton::outerSpacing));
    return parts;
}
