#include "GwsDocRow.h"

#include "DashboardRowLayout.h"

#include "TavikApp/Models/GoogleDocActivityModel.h"
#include "TavikApp/UI/Components/TavikIconButton.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikSymbolView.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/Utils/DesktopOpener.h"
#include "TavikApp/Utils/UrlText.h"
#include "TavikAppCore/Services/ReportBuilder.h"

#include <QFileInfo>
#include <QHBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString docsHost = u"https://docs.google.com/"_s;

// The opener runs scripts and ".desktop" files: only Office documents pass.
bool isOpenableOfficeFile(const QString& path)
{
    static const QStringList suffixes{u"doc"_s, u"docx"_s, u"xls"_s, u"xlsx"_s, u"ppt"_s, u"pptx"_s};
    const QFileInfo info(path);
    return info.exists() && info.isFile() && !info.isSymLink() && !info.isExecutable()
        && suffixes.contains(info.suffix().toLower());
}

} // namespace

GwsDocRow::GwsDocRow(std::shared_ptr<GoogleDocActivityModel> doc, double activeSeconds, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(u"GwsDocRow"_s);
    const DashboardRowLayout parts = DashboardRowLayout::build(this);
    QHBoxLayout* row = parts.row;
    QHBoxLayout* caption = parts.detail;
    m_icon = parts.icon;
    m_title = parts.title;
    m_kind = new TavikLabel(QString(), Theme::caption(), Theme::textMuted);
    m_time = new TavikLabel(QString(), Theme::caption(), Theme::textMuted);
    m_edit = new TavikLabel(QString(), Theme::caption(), Theme::textMuted);
    caption->addWidget(m_kind);
    caption->addWidget(m_time);
    caption->addWidget(m_edit);
    caption->addStretch(1);
    m_open = new TavikIconButton(u"arrow.up.right.square"_s, Theme::link);
    m_open->setToolTip(u"바로가기"_s);
    m_open->setAccessibleName(u"바로가기"_s);
    row->addWidget(m_open);
    connect(m_open, &QAbstractButton::clicked, this, [this] {
        if (!m_doc)
            return;
        if (const auto url = resolvedUrl(*m_doc))
            DesktopOpener::open(*url);
    });
    setDoc(std::move(doc), activeSeconds);
}

void GwsDocRow::setDoc(std::shared_ptr<GoogleDocActivityModel> doc, double activeSeconds)
{
    m_doc = std::move(doc);
    m_seconds = activeSeconds;
    fill();
}

QString GwsDocRow::icon(const QString& kind)
{
    if (kind == u"sheet" || kind == u"excel")
        return u"tablecells"_s;
    if (kind == u"slide" || kind == u"ppt")
        return u"rectangle.on.rectangle"_s;
    if (kind == u"form")
        return u"list.bullet.rectangle"_s;
    return u"doc.text"_s;
}

QString GwsDocRow::kindLabel(const QString& kind)
{
    static const QHash<QString, QString> labels{{u"sheet"_s, u"Sheet"_s}, {u"slide"_s, u"Slide"_s},
                                                {u"form"_s, u"Form"_s},   {u"word"_s, u"Word"_s},
                                                {u"excel"_s, u"Excel"_s}, {u"ppt"_s, u"PowerPoint"_s}};
    return labels.value(kind, u"Doc"_s);
}

AdaptiveColor GwsDocRow::intensityColor(double activeSeconds)
{
    if (activeSeconds >= 1500)
        return Theme::success;
    if (activeSeconds >= 300)
        return Theme::link;
    return Theme::textMuted;
}

std::optional<QUrl> GwsDocRow::resolvedUrl(const GoogleDocActivityModel& doc)
{
    if (const auto stored = doc.url(); stored && !stored->isEmpty()) {
        if (stored->startsWith(u'/')) {
            if (isOpenableOfficeFile(*stored))
                return QUrl::fromLocalFile(*stored);
        } else if (const auto web = webUrlFromText(stored)) {
            return web;
        }
    }
    if (doc.docId().startsWith(u"office:"))
        return std::nullopt;
    const QString kind = doc.kind();
    const QString segment = kind == u"sheet" ? u"spreadsheets"_s
        : kind == u"slide"                   ? u"presentation"_s
        : kind == u"form"                    ? u"forms"_s
                                             : u"document"_s;
    // The id is one path segment, whatever it holds.
    const QString id = QString::fromLatin1(QUrl::toPercentEncoding(doc.docId()));
    return webUrlFromText(docsHost + segment + u"/d/"_s + id + u"/edit"_s);
}

void GwsDocRow::fill()
{
    if (!m_doc)
        return;
    const GoogleDocActivityModel& d = *m_doc;
    m_icon->setName(icon(d.kind()));
    m_icon->setColor(intensityColor(m_seconds));
    m_title->setText(d.title());
    m_kind->setText(kindLabel(d.kind()));
    m_time->setText(u"· "_s + ReportBuilder::format(m_seconds));
    m_edit->setText(d.didEdit() ? u"· 편집"_s : u"· 열람"_s);
    m_edit->setColor(d.didEdit() ? Theme::success : Theme::textMuted);
    m_open->setVisible(resolvedUrl(d).has_value());
}
