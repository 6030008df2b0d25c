#pragma once

#include <QWidget>

class TavikLabel;

// The preview under the pointer while a task is dragged: a stack symbol and
// the task's title on one line, on a rounded, outlined chip.
class DragChip : public QWidget
{
    Q_OBJECT

public:
    static constexpr int maxTitleWidth = 320;

    explicit DragChip(const QString& title, QWidget* parent = nullptr);

    TavikLabel* titleLabel() const { return m_title; }
    // The chip as drawn now, for a drag's picture.
    QPixmap picture();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TavikLabel* m_title;
};
