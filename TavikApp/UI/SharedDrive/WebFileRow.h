#pragma once

#include "TavikApp/Models/UploadedFileModel.h"

#include <QWidget>
#include <functional>
#include <memory>

class TavikIconButton;
class TavikLabel;

// One line of the file table: name (cut to one line), size, upload date and
// the download and delete buttons, in the header's column widths.
class WebFileRow : public QWidget
{
    Q_OBJECT

public:
    WebFileRow(std::shared_ptr<UploadedFileModel> upload, std::function<void()> onDownload,
               std::function<void()> onDelete, QWidget* parent = nullptr);

    const std::shared_ptr<UploadedFileModel>& upload() const { return m_upload; }
    // Decimal units (1 kB = 1,000 bytes) in the user's locale.
    static QString sizeLabel(qint64 bytes);
    // The numeric date without the time, in the user's locale and zone.
    static QString dateLabel(const QDateTime& uploadedAt);

    TavikLabel* nameLabel() const { return m_name; }
    TavikLabel* sizeText() const { return m_size; }
    TavikLabel* dateText() const { return m_date; }
    TavikIconButton* downloadButton() const { return m_download; }
    TavikIconButton* deleteButton() const { return m_delete; }

    // Shows the record's values again (a field written elsewhere).
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeButtons();

    std::shared_ptr<UploadedFileModel> m_upload;
    TavikLabel* m_name;
    TavikLabel* m_size;
    TavikLabel* m_date;
    QWidget* m_actions;
    TavikIconButton* m_download;
    TavikIconButton* m_delete;
};
