#include "ThemeController.h"

#include "TavikApp/UI/Components/DesignLog.h"
#include "TavikApp/UI/Components/Theme.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

using namespace Qt::StringLiterals;

ThemeController& ThemeController::shared()
{
    static QPointer<ThemeController> instance;
    if (!instance)
        instance = new ThemeController(QCoreApplication::instance());
    return *instance;
}

ThemeController::ThemeController(QObject* parent)
    : QObject(parent)
    , m_mode(u"system"_s)
    , m_portal(new ColorSchemePortal(this))
{
    // Plain widgets (fields, menus) speak Korean in the default face.
    QGuiApplication::setFont(Theme::font(Theme::TextStyle::body));
    connect(m_portal, &ColorSchemePortal::schemeRead, this, &ThemeController::onSystemScheme);
    connect(m_portal, &ColorSchemePortal::schemeChanged, this, &ThemeController::onSystemScheme);
    connect(m_portal, &ColorSchemePortal::portalAppeared, this, [this] {
        if (followsSystem())
            m_portal->read();
    });
    QGuiApplication::setPalette(palette(appearance()));
    m_portal->read();
}

bool ThemeController::followsSystem() const
{
    return m_mode != "light"_L1 && m_mode != "dark"_L1;
}

void ThemeController::setThemeMode(const QString& mode)
{
    m_mode = mode;
    if (mode == "light"_L1)
        apply(Appearance::light);
    else if (mode == "dark"_L1)
        apply(Appearance::dark);
    else
        m_portal->read();
}

void ThemeController::onSystemScheme(ColorSchemePortal::Scheme scheme)
{
    if (!followsSystem())
        return;
    apply(scheme == ColorSchemePortal::Scheme::dark ? Appearance::dark : Appearance::light);
}

void ThemeController::apply(Appearance appearance)
{
    if (appearance == this->appearance())
        return;
    qCDebug(lcDesign) << "appearance" << (appearance == Appearance::dark ? "dark" : "light");
    AdaptiveColor::setCurrentAppearance(appearance);
    QGuiApplication::setPalette(palette(appearance));
    // Widgets that paint tokens themselves are not told by the palette.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        for (QWidget* widget : QApplication::allWidgets())
            widget->update();
    }
    Q_EMIT appearanceChanged(appearance);
}

QPalette ThemeController::palette(Appearance appearance)
{
    const auto token = [appearance](const AdaptiveColor& color) { return color.resolve(appearance); };
    const QColor window = token(Theme::appBackground());
    // Translucent surfaces as they look over the window, since a palette
    // colour may be drawn on anything.
    const auto overWindow = [&window](QColor top) {
        const qreal a = top.alphaF();
        return QColor::fromRgbF(float(top.redF() * a + window.redF() * (1 - a)),
                                float(top.greenF() * a + window.greenF() * (1 - a)),
                                float(top.blueF() * a + window.blueF() * (1 - a)));
    };
    const QColor text = token(Theme::text);
    const QColor muted = token(Theme::textMuted);
    const QColor surface = overWindow(token(Theme::surface));
    const QColor borderLine = overWindow(token(Theme::border));

    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, surface);
    p.setColor(QPalette::AlternateBase, overWindow(token(Theme::surfaceSoft)));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::PlaceholderText, muted);
    p.setColor(QPalette::Button, surface);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, token(Theme::onAccent));
    p.setColor(QPalette::Highlight, token(Theme::leafDeep));
    p.setColor(QPalette::HighlightedText, token(Theme::onAccent));
    p.setColor(QPalette::Link, token(Theme::link));
    p.setColor(QPalette::LinkVisited, token(Theme::berry));
    p.setColor(QPalette::ToolTipBase, surface);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Light, surface.lighter(110));
    p.setColor(QPalette::Midlight, surface);
    p.setColor(QPalette::Mid, borderLine);
    p.setColor(QPalette::Dark, borderLine.darker(130));
    p.setColor(QPalette::Shadow, token(Theme::tavikDark));
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, muted);
    return p;
}
