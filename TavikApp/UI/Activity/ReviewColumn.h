#pragma once

#include <QListView>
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

// A list view for the review columns: no frame, no background, hover on,
// rows of one height (so tens of thousands scroll at once), by pixel. Its
// current row is outlined only while the keyboard moves it, not after a
// click or when the window brings the focus.
class ReviewList : public QListView
{
    Q_OBJECT

public:
    ReviewList();

    bool showsFocusRing() const { return hasFocus() && m_keyboardFocus; }
    // For delegates: whether `widget` (an option's widget) outlines its current row.
    static bool outlinesCurrent(const QWidget* widget);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool m_keyboardFocus = false;
};

ReviewList* makeReviewList();
