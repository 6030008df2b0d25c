#include "SharedDriveView.h"

#include "DriveColumn.h"
#include "DriveDropZone.h"
#include "DriveGridLayout.h"
#include "FolderTreeView.h"
#include "WebFileRow.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikDivider.h"
#include "TavikApp/UI/Components/TavikEmptyState.h"
#include "TavikApp/UI/Components/TavikHeroBanner.h"
#include "TavikApp/UI/Components/TavikIconButton.h"
#include "TavikApp/UI/Components/TavikInsetSurface.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPanel.h"
#include "TavikApp/UI/Components/TavikScreenContent.h"
#include "TavikApp/UI/Components/TavikScrollingScreen.h"
#include "TavikApp/UI/Components/TavikSymbolView.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QFont headerFont()
{
    return Theme::font(Theme::TextStyle::caption, Theme::Design::rounded, QFont::DemiBold);
}

QFont crumbFont()
{
    return Theme::font(Theme::TextStyle::caption, Theme::Design::rounded, QFont::Bold);
}

} // namespace

SharedDriveView::SharedDriveView(RecordContext& context, SharedDriveArea::Options options, QWidget* parent)
    : TavikWallpaper(Density::playful, parent)
    , m_context(context)
    , m_area(new SharedDriveArea(context, std::move(options), this))
{
    setWindowTitle(u"파일"_s);

    auto* blocks = new QVBoxLayout;
    blocks->setSpacing(int(Theme::Layout::sectionSpacing));
    blocks->addWidget(heroPanel());
    m_dropZone = new DriveDropZone;
    blocks->addWidget(m_dropZone);
    blocks->addWidget(breadcrumb());
    m_grid = new DriveGridLayout(foldersPanel(), filesPanelWidget());
    blocks->addLayout(m_grid);
    blocks->addWidget(statusLine(u"checkmark.circle.fill"_s, Theme::success, m_message));
    m_messageBox = m_message->parentWidget();
    blocks->addWidget(statusLine(u"exclamationmark.triangle.fill"_s, Theme::danger, m_error));
    m_errorBox = m_error->parentWidget();
    m_error->setWordWrap(true);
    blocks->addStretch(1);

    m_scroll = new QScrollArea;
    tavikScrollingScreen(this, m_scroll, blocks, TavikScreenContent::defaultPadding);

    connect(m_dropZone, &DriveDropZone::dropped, m_area, &SharedDriveArea::handleDrop);
    connect(m_dropZone, &DriveDropZone::pickRequested, this, &SharedDriveView::openPicker);
    connect(m_area, &SharedDriveArea::statusChanged, this, &SharedDriveView::showStatus);
    connect(m_area, &SharedDriveArea::selectedFolderChanged, this, &SharedDriveView::showSelection);
    connect(&m_context, &RecordContext::changed, this, [this](const StoreChange& change) {
        if (change.recordClass == &UploadedFileModel::description())
            scheduleReload();
    });
    showStatus();
    showSelection();
    reload();
}

QWidget* SharedDriveView::heroPanel()
{
    return new TavikHeroBanner(
        u"파일"_s,
        u"로그인된 계정으로 파일을 Google Drive에 업로드합니다. 로그인하지 않은 경우 이 컴퓨터의 앱 데이터 "
        u"폴더에만 저장됩니다."_s,
        TavikHeroBanner::Mascot::peek, TavikIllustration::storybook);
}

QWidget* SharedDriveView::breadcrumb()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(int(Theme::Space::sm));
    auto chevron = [] {
        return new TavikSymbolView(u"chevron.right"_s, Theme::pixelSize(Theme::TextStyle::caption2), Theme::textMuted);
    };
    layout->addWidget(new TavikLabel(u"내 파일"_s, crumbFont(), Theme::leafDeep));
    layout->addWidget(chevron());
    layout->addWidget(new TavikLabel(u"프로젝트"_s, crumbFont(), Theme::leafDeep));
    layout->addWidget(chevron());
    m_crumb = new TavikLabel({}, crumbFont(), Theme::text);
    m_crumb->setTextFormat(Qt::PlainText);
    layout->addWidget(m_crumb);
    layout->addStretch(1);
    return tavikInsetSurface(row, Theme::Space::lg);
}

TavikPanel* SharedDriveView::foldersPanel()
{
    m_newFolder = tavikIconButton(u"plus"_s, Theme::leafDeep);
    m_newFolder->setAccessibleName(u"새 폴더"_s);
    m_newFolder->setToolTip(u"새 폴더"_s);
    // The tree is fixed: the button only tells so.
    connect(m_newFolder, &QAbstractButton::clicked, m_area,
            [this] { m_area->setMessage(u"새 폴더 생성은 웹 파일 관리 API 연결 후 활성화됩니다."_s); });
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(int(Theme::Space::xs));
    m_tree = new FolderTreeView(SharedDriveArea::folderTree(), *m_area);
    layout->addWidget(m_tree);
    layout->addStretch(1);
    return new TavikPanel(u"폴더"_s, u"folder.fill"_s, m_newFolder, content);
}

TavikPanel* SharedDriveView::filesPanelWidget()
{
    m_badge = tavikBadge(u"0개 파일"_s, Theme::lagoon);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_empty = new TavikEmptyState(u"아직 업로드한 파일이 없습니다."_s, {.sleeping = true});
    layout->addWidget(m_empty);
    m_table = new QWidget;
    m_rowLayout = new QVBoxLayout(m_table);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(int(Theme::Space::xs));
    m_rowLayout->addWidget(fileHeader());
    m_rowLayout->addWidget(new TavikDivider);
    layout->addWidget(m_table);
    layout->addStretch(1);
    m_filesPanel = new TavikPanel(m_area->selectedFolderName(), u"doc.fill"_s, m_badge, content);
    return m_filesPanel;
}

QWidget* SharedDriveView::fileHeader()
{
    auto* header = new QWidget;
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(int(Theme::Space::md));
    auto column = [&](const QString& text, int width, Qt::Alignment alignment) {
        auto* label = new TavikLabel(text, headerFont(), Theme::textMuted);
        label->setAlignment(alignment | Qt::AlignVCenter);
        if (width > 0)
            label->setFixedWidth(width);
        layout->addWidget(label, width > 0 ? 0 : 1);
    };
    column(u"이름"_s, 0, Qt::AlignLeading);
    column(u"크기"_s, DriveColumn::size, Qt::AlignLeading);
    column(u"업로드일"_s, DriveColumn::uploadedAt, Qt::AlignLeading);
    column(u"작업"_s, DriveColumn::actions, Qt::AlignTrailing);
    return header;
}

QWidget* SharedDriveView::statusLine(const QString& symbol, const AdaptiveColor& color, TavikLabel*& label)
{
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(int(Theme::Space::sm));
    layout->addWidget(new TavikSymbolView(symbol, Theme::pixelSize(Theme::TextStyle::body), color), 0, Qt::AlignTop);
    label = new TavikLabel({}, Theme::body(), color);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label, 1);
    return line;
}

void SharedDriveView::openPicker()
{
    const QStringList paths = m_picker ? m_picker(this) : QFileDialog::getOpenFileNames(this, u"파일 선택"_s);
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    if (!urls.isEmpty())
        m_area->handlePickerResult(urls);
}

void SharedDriveView::showStatus()
{
    m_message->setText(m_area->lastUploadMessage().value_or(QString()));
    m_messageBox->setVisible(m_area->lastUploadMessage().has_value());
    m_error->setText(m_area->lastUploadError().value_or(QString()));
    m_errorBox->setVisible(m_area->lastUploadError().has_value());
}

void SharedDriveView::showSelection()
{
    const QString name = m_area->selectedFolderName();
    m_crumb->setText(name);
    m_filesPanel->titleLabel()->setText(name);
}

void SharedDriveView::scheduleReload()
{
    if (m_reloadQueued)
        return;
    m_reloadQueued = true;
    QMetaObject::invokeMethod(this, &SharedDriveView::reload, Qt::QueuedConnection);
}

void SharedDriveView::reload()
{
    m_reloadQueued = false;
    const auto records =
        m_context.fetch<UploadedFileModel>(FetchDescriptor{Where::all(), {{u"uploadedAt"_s, false}}, rowLimit});
    const qint64 total = m_context.fetchCount(UploadedFileModel::description());
    m_badge->setText(QString::number(total) + u"개 파일"_s);
    m_empty->setVisible(total == 0);
    m_table->setVisible(total > 0);

    QHash<const UploadedFileModel*, WebFileRow*> existing;
    for (WebFileRow* row : std::as_const(m_rows))
        existing.insert(row->upload().get(), row);
    QList<WebFileRow*> rows;
    for (const auto& record : records) {
        WebFileRow* row = existing.take(record.get());
        if (row) {
            row->refresh();
        } else {
            const std::weak_ptr<UploadedFileModel> weak = record;
            row = new WebFileRow(
                record,
                [this, weak] {
                    if (auto r = weak.lock())
                        m_area->download(r);
                },
                [this, weak] {
                    if (auto r = weak.lock())
                        m_area->deleteUpload(r);
                });
        }
        rows.append(row);
    }
    for (WebFileRow* gone : std::as_const(existing))
        delete gone;
    // Header and divider come first.
    for (int i = 0; i < rows.size(); ++i) {
        if (m_rowLayout->indexOf(rows.at(i)) != i + 2) {
            m_rowLayout->removeWidget(rows.at(i));
            m_rowLayout->insertWidget(i + 2, rows.at(i));
        }
    }
    m_rows = rows;
}
