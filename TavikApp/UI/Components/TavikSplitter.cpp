#include "TavikSplitter.h"

#include "TavikApp/UI/Components/Theme.h"

#include <QPainter>

namespace {

class Handle : public QSplitterHandle
{
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRectF line = orientation() == Qt::Horizontal ? QRectF(width() / 2, 0, 1, height())
                                                            : QRectF(0, height() / 2, width(), 1);
        p.fillRect(line, Theme::border.opacity(0.55).current());
    }
};

} // namespace

TavikSplitter::TavikSplitter(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent)
{
}

QSplitterHandle* TavikSplitter::createHandle()
{
    return new Handle(orientation(), this);
}
