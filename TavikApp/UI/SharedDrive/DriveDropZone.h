#pragma once

#include <QList>
#include <QUrl>
#include <QWidget>

class TavikPillButton;

// The dashed area that takes dropped files and holds the picker's button.
// A drag engages it (and turns it leaf green) only when every address it
// carries is a local file.
class DriveDropZone : public QWidget
{
    Q_OBJECT

public:
    explicit DriveDropZone(QWidget* parent = nullptr);

    bool isTargeted() const { return m_targeted; }
    TavikPillButton* pickButton() const { return m_pick; }
    static bool acceptsUrls(const QList<QUrl>& urls);

Q_SIGNALS:
    void dropped(const QList<QUrl>& urls);
    void pickRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setTargeted(bool targeted);

    TavikPillButton* m_pick;
    bool m_targeted = false;
};
