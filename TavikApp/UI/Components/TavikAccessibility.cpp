#include "TavikAccessibility.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace {

constexpr char kDecorative[] = "tavikDecorative";

class DecorativeAccessible : public QAccessibleWidget
{
public:
    explicit DecorativeAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::NoRole)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        s.focusable = false;
        return s;
    }
    QString text(QAccessible::Text) const override { return {}; }
};

QAccessibleInterface* decorativeFactory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && widget->property(kDecorative).toBool())
        return new DecorativeAccessible(widget);
    return nullptr;
}

} // namespace

void TavikAccessibility::markDecorative(QWidget* widget)
{
    static const bool installed = [] {
        QAccessible::installFactory(decorativeFactory);
        return true;
    }();
    Q_UNUSED(installed);
    widget->setProperty(kDecorative, true);
}

bool TavikAccessibility::isDecorative(const QWidget* widget)
{
    return widget->property(kDecorative).toBool();
}
