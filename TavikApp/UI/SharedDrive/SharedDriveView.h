#pragma once

#include "TavikApp/State/SharedDrive/SharedDriveArea.h"
#include "TavikApp/UI/Components/AdaptiveColor.h"
#include "TavikApp/UI/Components/TavikWallpaper.h"

#include <QHash>
#include <QPointer>
#include <functional>

class DriveDropZone;
class DriveGridLayout;
class FolderTreeView;
class QScrollArea;
class QVBoxLayout;
class RecordContext;
class TavikBadge;
class TavikEmptyState;
class TavikIconButton;
class TavikLabel;
class TavikPanel;
class WebFileRow;

// The shared file area's screen: what it does, the drop zone and the file
// picker, the breadcrumb, the folder tree beside (or above) the table of
// stored files, and the status lines. It only draws and calls the area.
class SharedDriveView : public TavikWallpaper
{
    Q_OBJECT

public:
    // Rows of the table; the badge counts every record.
    static constexpr int rowLimit = 60;
    using Picker = std::function<QStringList(QWidget* parent)>;

    explicit SharedDriveView(RecordContext& context, SharedDriveArea::Options options = {}, QWidget* parent = nullptr);

    SharedDriveArea* area() const { return m_area; }
    // Replaces the file dialog (tests); the chosen paths, none when cancelled.
    void setPicker(Picker picker) { m_picker = std::move(picker); }
    void openPicker();

    QScrollArea* scrollArea() const { return m_scroll; }
    DriveDropZone* dropZone() const { return m_dropZone; }
    TavikLabel* breadcrumbLast() const { return m_crumb; }
    FolderTreeView* folderTree() const { return m_tree; }
    TavikIconButton* newFolderButton() const { return m_newFolder; }
    TavikPanel* filesPanel() const { return m_filesPanel; }
    TavikBadge* badge() const { return m_badge; }
    TavikEmptyState* emptyState() const { return m_empty; }
    QWidget* table() const { return m_table; }
    DriveGridLayout* grid() const { return m_grid; }
    QList<WebFileRow*> rows() const { return m_rows; }
    TavikLabel* messageLine() const { return m_message; }
    TavikLabel* errorLine() const { return m_error; }

    // The records again, at once (the store changed; else once per turn).
    void reload();

private:
    QWidget* heroPanel();
    QWidget* breadcrumb();
    TavikPanel* foldersPanel();
    TavikPanel* filesPanelWidget();
    QWidget* fileHeader();
    QWidget* statusLine(const QString& symbol, const AdaptiveColor& color, TavikLabel*& label);
    void scheduleReload();
    void showStatus();
    void showSelection();

    RecordContext& m_context;
    SharedDriveArea* m_area;
    Picker m_picker;
    QScrollArea* m_scroll = nullptr;
    DriveDropZone* m_dropZone = nullptr;
    TavikLabel* m_crumb = nullptr;
    FolderTreeView* m_tree = nullptr;
    TavikIconButton* m_newFolder = nullptr;
    TavikPanel* m_filesPanel = nullptr;
    TavikBadge* m_badge = nullptr;
    TavikEmptyState* m_empty = nullptr;
    QWidget* m_table = nullptr;
    QVBoxLayout* m_rowLayout = nullptr;
    DriveGridLayout* m_grid = nullptr;
    QList<WebFileRow*> m_rows;
    QWidget* m_messageBox = nullptr;
    QWidget* m_errorBox = nullptr;
    TavikLabel* m_message = nullptr;
    TavikLabel* m_error = nullptr;
    bool m_reloadQueued = false;
};
