#pragma once

#include <QSplitter>

// A splitter whose handle is a hairline in the divider's colour, not the
// style's dotted grip; it is dragged as any handle.
class TavikSplitter : public QSplitter
{
    Q_OBJECT

public:
    explicit TavikSplitter(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    QSplitterHandle* createHandle() override;
};
