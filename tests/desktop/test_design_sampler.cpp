// The design-system sampler: every colour token, font, icon, mascot picture
// and the microphone meter in one window, every shared component in each
// tone and state in a second, and the illustration gallery, shot in light
// and dark. Set TAVIK_SCREENSHOT_DIR to keep the shots (default: a folder
// under /tmp).
#include "ComponentSampler.h"
#include "TavikApp/UI/Components/LeafBranchView.h"
#include "TavikApp/UI/Components/MicLevelMeter.h"
#include "TavikApp/UI/Components/ShadowCache.h"
#include "TavikApp/UI/Components/TavikIllustrationView.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikMotion.h"
#include "TavikApp/UI/Components/TavikSymbolView.h"
#include "TavikApp/UI/Components/TavikSymbols.h"
#include "TavikApp/UI/Components/TavikWallpaper.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Components/ThemeController.h"
#include "TavikApp/Utils/UserFacingError.h"
#include "TavikApp/UI/Illustrations/IllustrationGalleryView.h"
#include "desktop/ScreenshotDir.h"
#include "desktop/Screenshots.h"

#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTest>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

const QString kSample = u"타비크와 함께하는 하루 — 할 일 3개 완료"_s;

// A token's light and dark value side by side, with its name and values.
class TokenSwatch : public QWidget
{
public:
    explicit TokenSwatch(const Theme::ColorToken& token)
        : m_token(token)
    {
        setFixedSize(176, 34);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(1, 3, 28, 28);
        p.fillRect(box.adjusted(0, 0, -14, 0), m_token.color.resolve(Appearance::light));
        p.fillRect(box.adjusted(14, 0, 0, 0), m_token.color.resolve(Appearance::dark));
        p.setPen(QPen(Theme::border.current(), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box);
        const auto hexAlpha = [](const QColor& c) {
            const QString hex = c.name().mid(1).toUpper();
            return c.alpha() == 255 ? hex : hex + u" %1"_s.arg(c.alphaF(), 0, 'g', 2);
        };
        p.setPen(Theme::text.current());
        p.setFont(Theme::font(Theme::TextStyle::caption, Theme::Design::rounded, QFont::Bold));
        p.drawText(QPointF(36, 15), m_token.name);
        p.setPen(Theme::textMuted.current());
        p.setFont(Theme::font(10, Theme::Design::monospaced));
        p.drawText(QPointF(36, 29), hexAlpha(m_token.color.resolve(Appearance::light)) + u" / "_s
                                        + hexAlpha(m_token.color.resolve(Appearance::dark)));
    }

private:
    Theme::ColorToken m_token;
};

// A card surface with its cached shadow, the way screens draw them.
class ShadowCard : public QWidget
{
public:
    ShadowCard() { setFixedSize(150, 70); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(rect()).adjusted(10, 6, -10, -14);
        ShadowCache::paint(p, card, Theme::Radius::card, Theme::Shadow::mdColor, Theme::Shadow::smRadius * 2,
                           Theme::Shadow::smY * 2);
        QPainterPath path;
        path.addRoundedRect(card, Theme::Radius::card, Theme::Radius::card);
        p.fillPath(path, Theme::surface.current());
        p.setPen(QPen(Theme::border.current(), 1));
        p.drawPath(path);
        LeafBranchView::paint(p, card.topRight() + QPointF(-52, 8), 42);
        p.setPen(Theme::text.current());
        p.setFont(Theme::heading());
        p.drawText(card.adjusted(14, 0, 0, 0), Qt::AlignVCenter, u"카드"_s);
    }
};

TavikLabel* sectionTitle(const QString& text)
{
    return new TavikLabel(text, Theme::title(), Theme::tavikDark);
}

QWidget* colourSection()
{
    auto* box = new QWidget;
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    const auto& tokens = Theme::colorTokens();
    for (int i = 0; i < tokens.size(); ++i)
        grid->addWidget(new TokenSwatch(tokens[i]), i / 3, i % 3);
    return box;
}

QWidget* fontSection()
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    const QList<std::pair<QString, QFont>> fonts = {
        {u"hero"_s, Theme::hero()},           {u"title"_s, Theme::title()},
        {u"heading"_s, Theme::heading()},     {u"body"_s, Theme::body()},
        {u"caption"_s, Theme::caption()},     {u"mono"_s, Theme::mono()},
        {u"monoSmall"_s, Theme::monoSmall()}, {u"monoTimer"_s, Theme::monoTimer()},
        {u"monoLargeTimer"_s, Theme::monoLargeTimer()},
    };
    for (const auto& [name, font] : fonts) {
        const QString text = name.startsWith("mono"_L1) ? name + u"  01:23:45 회의 녹음"_s : name + u"  "_s + kSample;
        column->addWidget(new TavikLabel(text, font, Theme::text));
    }
    return box;
}

QWidget* iconSection()
{
    auto* box = new QWidget;
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(6);
    const AdaptiveColor tints[] = {Theme::leafDeep, Theme::tavik, Theme::lagoon, Theme::berry};
    int i = 0;
    for (const TavikSymbols::Entry& entry : TavikSymbols::table()) {
        auto* symbol = new TavikSymbolView(QString::fromLatin1(entry.name), 20, tints[i % 4]);
        symbol->setToolTip(QString::fromLatin1(entry.name));
        grid->addWidget(symbol, i / 16, i % 16);
        ++i;
    }
    return box;
}

QWidget* mascotSection()
{
    auto* box = new QWidget;
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(0);
    int i = 0;
    for (const TavikIllustration illustration : TavikIllustrations::allCases()) {
        auto* cell = new QWidget;
        auto* column = new QVBoxLayout(cell);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(new TavikIllustrationView(illustration, 84), 0, Qt::AlignHCenter);
        auto* caption = new TavikLabel(TavikIllustrations::number(illustration) + u" "_s
                                           + TavikIllustrations::title(illustration),
                                       Theme::caption(), Theme::textMuted);
        caption->setAlignment(Qt::AlignHCenter);
        column->addWidget(caption);
        grid->addWidget(cell, i / 7, i % 7);
        ++i;
    }
    return box;
}

QWidget* meterAndMoreSection()
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(Theme::Space::md));
    const float silence = -std::numeric_limits<float>::infinity();
    for (const auto& [level, average] : QList<std::pair<float, float>>{{-12, -20}, {-48, -40}, {-58, -56}, {silence, silence}})
        column->addWidget(new MicLevelMeter(level, average));
    auto* poses = new QHBoxLayout;
    poses->addWidget(new TavikMascotImageView(60));
    poses->addWidget(new SleepingTavikView(60));
    poses->addWidget(new HangingTavikView(60));
    poses->addWidget(new PeekTavikView(60));
    poses->addWidget(new TavikAssetImage(u"no-such-picture"_s, 60)); // the leaf branch stands in
    poses->addWidget(new ShadowCard);
    poses->addStretch();
    column->addLayout(poses);
    auto* error = new TavikLabel(UserFacingError::save(u"댓글"_s), Theme::body(), Theme::danger);
    error->setWordWrap(true);
    column->addWidget(error);
    return box;
}

class DesignSampler : public TavikWallpaper
{
public:
    DesignSampler()
        : TavikWallpaper(Density::playful)
    {
        auto* columns = new QHBoxLayout(this);
        columns->setContentsMargins(24, 16, 24, 16);
        columns->setSpacing(32);
        auto* left = new QVBoxLayout;
        auto* right = new QVBoxLayout;
        left->setSpacing(8);
        right->setSpacing(8);
        hero = new TavikLabel(u"디자인 시스템 견본"_s, Theme::hero(), Theme::text);
        left->addWidget(hero);
        left->addWidget(sectionTitle(u"색"_s));
        left->addWidget(colourSection());
        left->addWidget(sectionTitle(u"글꼴"_s));
        left->addWidget(fontSection());
        left->addStretch();
        right->addWidget(sectionTitle(u"아이콘"_s));
        right->addWidget(iconSection());
        right->addWidget(sectionTitle(u"마스코트"_s));
        right->addWidget(mascotSection());
        right->addWidget(sectionTitle(u"마이크와 그 밖의 것"_s));
        right->addWidget(meterAndMoreSection());
        right->addStretch();
        columns->addLayout(left);
        columns->addLayout(right, 1);
    }

    TavikLabel* hero = nullptr;
};

// Every hover and press of `window` has eased all the way in or out.
bool eased(const QWidget& window)
{
    const auto flags = window.findChildren<TavikEasedFlag*>();
    return std::all_of(flags.begin(), flags.end(),
                       [](const TavikEasedFlag* flag) { return flag->value() == (flag->target() ? 1.0 : 0.0); });
}

} // namespace

class TestDesignSampler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void screenshots();
    void components();
    void gallery();

private:
    // Saves the window in light and dark, as painted and as the X server shows it.
    void shoot(QWidget& window, const QString& name);

    QDir m_dir;
};

void TestDesignSampler::initTestCase()
{
    QVERIFY(ScreenshotDir::open(m_dir, u"tavik-design-sampler"_s));
}

void TestDesignSampler::shoot(QWidget& window, const QString& name)
{
    ThemeController& theme = ThemeController::shared();
    for (const QString& mode : {u"light"_s, u"dark"_s}) {
        theme.setThemeMode(mode);
        QTRY_VERIFY(eased(window));
        const QImage shot = window.grab().toImage();
        const QString path = m_dir.filePath(u"%1-%2.png"_s.arg(name, mode));
        QVERIFY(shot.save(path));
        qInfo("%s", qPrintable(path));
        QVERIFY(Screenshots::save(window, m_dir.filePath(u"%1-%2-screen.png"_s.arg(name, mode))));
    }
    theme.setThemeMode(u"light"_s);
}

void TestDesignSampler::components()
{
    ThemeController::shared().setThemeMode(u"light"_s);
    sampler::ComponentSampler window;
    window.resize(1580, 980);
    window.move(0, 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, TestWait::eventuallyMs));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window, TestWait::eventuallyMs));
    for (TavikListRow* row : window.hoveredRows)
        sampler::hover(row);
    window.focusPill->setFocus(Qt::TabFocusReason);
    QVERIFY(window.focusPill->showsFocusRing());
    shoot(window, u"components"_s);
    window.focusIcon->setFocus(Qt::TabFocusReason);
    QVERIFY(window.focusIcon->showsFocusRing());
    QTRY_VERIFY(eased(window));
    QVERIFY(window.grab().toImage().save(m_dir.filePath(u"components-icon-focus-light.png"_s)));
}

void TestDesignSampler::gallery()
{
    ThemeController::shared().setThemeMode(u"light"_s);
    for (const auto& [name, size] : {std::pair{u"gallery"_s, QSize(1280, 980)}, std::pair{u"gallery-narrow"_s, QSize(560, 980)}}) {
        IllustrationGalleryView view;
        view.resize(size);
        view.move(0, 0);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, TestWait::eventuallyMs));
        shoot(view, name);
    }
}

void TestDesignSampler::screenshots()
{
    QDir& dir = m_dir;

    ThemeController& theme = ThemeController::shared();
    theme.setThemeMode(u"light"_s);
    DesignSampler sampler;
    sampler.resize(1580, 980);
    sampler.move(0, 0);
    sampler.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sampler, TestWait::eventuallyMs));

    // Korean text in the rounded face, not a fallback face.
    QCOMPARE(QFontInfo(sampler.hero->font()).family(), u"NanumSquareRound"_s);
    const QRawFont rounded = QRawFont::fromFont(Theme::body());
    for (const QChar c : kSample) {
        if (c.script() == QChar::Script_Hangul)
            QVERIFY2(rounded.supportsCharacter(c), qPrintable(QString(c)));
    }
    const auto pictures = sampler.findChildren<TavikIllustrationView*>();
    QVERIFY(pictures.size() >= 21);
    for (const TavikIllustrationView* view : pictures)
        QVERIFY2(view->hasPicture(), qPrintable(view->name()));

    for (const auto& [mode, background] : {std::pair{u"light"_s, u"#FFF7E8"_s}, std::pair{u"dark"_s, u"#2B3B2B"_s}}) {
        theme.setThemeMode(mode);
        const QImage shot = sampler.grab().toImage();
        QCOMPARE(shot.pixelColor(shot.width() - 4, shot.height() / 3).name().toUpper(), background);
        const QString path = dir.filePath(u"design-sampler-%1.png"_s.arg(mode));
        QVERIFY(shot.save(path));
        qInfo("%s", qPrintable(path));
        // The same as the X server shows it.
        QVERIFY(Screenshots::save(sampler, dir.filePath(u"design-sampler-%1-screen.png"_s.arg(mode))));
    }
    theme.setThemeMode(u"light"_s);
}

QTEST_MAIN(TestDesignSampler)
#include "test_design_sampler.moc"
