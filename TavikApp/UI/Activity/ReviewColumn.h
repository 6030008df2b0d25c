#pragma once

#include <QWidget>

// A column of the review screens: the soft surface from edge to edge, under
// a list that draws no background of its own.
class ReviewColumn : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class QListView;

// A list view for the review columns: no frame, no background, hover on,
// rows of one height (so tens of thousands scroll at once), by pixel.
QListView* makeReviewList();
