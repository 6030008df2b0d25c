#include "WebFileRow.h"

#include "DriveColumn.h"
#include "TavikApp/UI/Components/TavikIconButton.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikSymbolView.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/Utils/LocaleFormat.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLocale>

using namespace Qt::StringLiterals;

WebFileRow::WebFileRow(std::shared_ptr<UploadedFileModel> upload, std::function<void()> onDownload,
                       std::function<void()> onDelete, QWidget* parent)
    : QWidget(parent)
    , m_upload(std::move(upload))
    , m_name(
          new TavikLabel({}, Theme::font(Theme::TextStyle::body, Theme::Design::rounded, QFont::DemiBold), Theme::text))
    , m_size(new TavikLabel({}, Theme::caption(), Theme::textMuted))
    , m_date(new TavikLabel({}, Theme::caption(), Theme::textMuted))
    , m_download(new TavikIconButton(u"arrow.down.circle"_s, Theme::link))
    , m_delete(new TavikIconButton(u"trash"_s, Theme::danger))
{
    m_name->setElideMode(Qt::ElideRight);
    m_name->setTextFormat(Qt::PlainText);
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_size->setFixedWidth(DriveColumn::size);
    m_date->setFixedWidth(DriveColumn::uploadedAt);
    for (auto [button, text] : {std::pair{m_download, u"다운로드"_s}, std::pair{m_delete, u"삭제"_s}}) {
        button->setAccessibleName(text);
        button->setToolTip(text);
    }
    connect(m_download, &QAbstractButton::clicked, this, [action = std::move(onDownload)] { action(); });
    connect(m_delete, &QAbstractButton::clicked, this, [action = std::move(onDelete)] { action(); });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, int(Theme::Space::xxs), 0, int(Theme::Space::xxs));
    layout->setSpacing(int(Theme::Space::md));
    auto* name = new QHBoxLayout;
    name->setSpacing(int(Theme::Space::sm));
    name->addWidget(new TavikSymbolView(u"doc.fill"_s, Theme::pixelSize(Theme::TextStyle::body), Theme::text));
    name->addWidget(m_name, 1);
    layout->addLayout(name, 1);
    layout->addWidget(m_size);
    layout->addWidget(m_date);
    // The design system's icon buttons are wider together than the column:
    // they stand at its trailing edge and reach into the date column's
    // free end, as the header's column widths stay.
    m_actions = new QWidget;
    m_actions->setFixedWidth(DriveColumn::actions);
    m_actions->setMinimumHeight(m_download->sizeHint().height());
    layout->addWidget(m_actions);
    m_actions->installEventFilter(this);
    m_download->setParent(this);
    m_delete->setParent(this);
    refresh();
}

bool WebFileRow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_actions && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        placeButtons();
    return QWidget::eventFilter(watched, event);
}

void WebFileRow::placeButtons()
{
    const QRect column = m_actions->geometry();
    const QSize size = m_delete->sizeHint();
    int x = column.right() + 1 - size.width();
    for (TavikIconButton* button : {m_delete, m_download}) {
        button->setGeometry(QRect(QPoint(x, column.center().y() - size.height() / 2), size));
        x -= size.width() + int(Theme::Space::xs) - 2 * int(TavikIconButton::outerSpacing);
    }
}

void WebFileRow::refresh()
{
    m_name->setText(m_upload->fileName());
    m_size->setText(sizeLabel(m_upload->sizeBytes()));
    m_date->setText(dateLabel(m_upload->uploadedAt()));
}

QString WebFileRow::sizeLabel(qint64 bytes)
{
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

QString WebFileRow::dateLabel(const QDateTime& uploadedAt)
{
    return LocaleFormat::shortDate(uploadedAt);
}
