#include "LoginView.h"

#include "TavikApp/Services/SignIn/GoogleSignInService.h"
#include "TavikApp/Services/SignIn/ZadeAuthSession.h"
#include "TavikApp/UI/Components/TavikAccessibility.h"
#include "TavikApp/UI/Components/TavikAssetImage.h"
#include "TavikApp/UI/Components/TavikIllustration.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPaint.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikAppCore/Version.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QString idleLabel = u"Google로 로그인"_s;
const QString busyLabel = u"Google 로그인 중"_s;
constexpr qreal googleBadge = 22;
constexpr qreal spinnerSize = 16;

// "느긋한 업무 비서" on a honey capsule.
class CapsuleBadge : public TavikLabel
{
public:
    explicit CapsuleBadge(const QString& text)
        : TavikLabel(text, Theme::font(Theme::TextStyle::caption, Theme::Design::standard, QFont::Bold), Theme::text)
    {
        setContentsMargins(int(Theme::Space::xl), int(Theme::Space::md), int(Theme::Space::xl), int(Theme::Space::md));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            QPainter p(this);
            TavikPaint::roundedSurface(p, QRectF(rect()), Theme::Radius::pill, Theme::honey.opacity(0.2).current(),
                                       Theme::honey.opacity(0.45).current());
        }
        TavikLabel::paintEvent(event);
    }
};

// The waving mascot on a rounded, nearly opaque surface.
class PictureFrame : public QWidget
{
public:
    PictureFrame()
    {
        setFixedSize(260, 220);
        TavikAccessibility::markDecorative(this);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF frame(rect());
        TavikPaint::roundedSurface(p, frame, Theme::Radius::emphasis, Theme::surface.opacity(0.86).current(),
                                   Theme::border.current());
        TavikAssetImage::paint(p, frame, toRaw(TavikIllustration::wave), 230);
    }
};

} // namespace

// The sign-in button: a primary pill whose label is a "G" badge and the
// text, or a spinning indicator and the busy text.
class LoginButton : public TavikPillButton
{
public:
    LoginButton() : TavikPillButton(QString(), Theme::Tone::primary), m_spin(new QTimer(this))
    {
        m_spin->setInterval(40);
        connect(m_spin, &QTimer::timeout, this, [this] {
            m_angle = std::fmod(m_angle + 18, 360);
            update();
        });
        setBusy(false);
    }

    QString label() const { return m_busy ? busyLabel : idleLabel; }

    void setBusy(bool busy)
    {
        m_busy = busy;
        setAccessibleName(label());
        setEnabled(!busy);
        if (busy)
            m_spin->start();
        else
            m_spin->stop();
        updateGeometry();
        update();
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF fm(font());
        const qreal width = leading() + Theme::Space::lg + fm.horizontalAdvance(label()) + 2 * horizontalPadding;
        return QSize(qCeil(width), qCeil(qMax(minHeight, qMax(fm.height(), googleBadge) + 2 * verticalPadding)));
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        TavikPillButton::paintEvent(event); // the capsule; the base has no text to draw
        const Look l = currentLook();
        const Appearance a = AdaptiveColor::currentAppearance();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF shape(rect());
        p.translate(shape.center());
        p.scale(l.scale, l.scale);
        p.translate(-shape.center());

        const QFontMetricsF fm(font());
        const qreal content = leading() + Theme::Space::lg + fm.horizontalAdvance(label());
        qreal x = shape.left() + qMax<qreal>(horizontalPadding, (shape.width() - content) / 2);
        const qreal cy = shape.center().y();
        const QColor onAccent = Theme::onAccent.resolve(a);
        if (m_busy) {
            const QRectF ring(x + 1, cy - spinnerSize / 2 + 1, spinnerSize - 2, spinnerSize - 2);
            p.setPen(QPen(onAccent, 2, Qt::SolidLine, Qt::RoundCap));
            p.drawArc(ring, int(-m_angle * 16), 270 * 16);
        } else {
            const QRectF badge(x, cy - googleBadge / 2, googleBadge, googleBadge);
            p.setPen(Qt::NoPen);
            p.setBrush(Theme::surface.resolve(a));
            p.drawEllipse(badge);
            p.setPen(Theme::text.resolve(a));
            p.setFont(Theme::font(Theme::TextStyle::caption, Theme::Design::standard, QFont::Bold));
            p.drawText(badge, Qt::AlignCenter, u"G"_s);
        }
        x += leading() + Theme::Space::lg;
        p.setPen(onAccent);
        p.setFont(font());
        p.drawText(QRectF(x, shape.top(), shape.right() - x, shape.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   label());
    }

private:
    qreal leading() const { return m_busy ? spinnerSize : googleBadge; }

    QTimer* m_spin;
    bool m_busy = false;
    qreal m_angle = 0;
};

LoginView::LoginView(OnAuthenticated onAuthenticated, GoogleSignInService* signIn, ZadeAuthSession* session,
                     QWidget* parent)
    : TavikWallpaper(Density::playful, parent)
    , m_onAuthenticated(std::move(onAuthenticated))
    , m_signIn(signIn ? signIn : &GoogleSignInService::shared())
    , m_session(session ? session : &ZadeAuthSession::shared())
    , m_button(new LoginButton)
    , m_error(new TavikLabel(QString(), Theme::caption(), Theme::danger))
    , m_version(new TavikLabel(u"v"_s + TavikAppCore::version(), Theme::caption(), Theme::textMuted))
{
    setObjectName(u"LoginView"_s);

    auto* textColumn = new QWidget;
    textColumn->setFixedWidth(int(textColumnWidth));
    auto* text = new QVBoxLayout(textColumn);
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(int(Theme::Space::section));
    text->addWidget(new CapsuleBadge(u"느긋한 업무 비서"_s), 0, Qt::AlignLeft);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(int(Theme::Space::sm));
    titles->addWidget(new TavikLabel(u"모르반 앱"_s, Theme::hero(), Theme::text));
    titles->addWidget(new TavikLabel(u"천천히, 놓치지 않게"_s, Theme::heading(), Theme::text));
    auto* description = new TavikLabel(u"Chrome 활동, 회의, 채팅에서 생기는 일을 조용히 모아 업무 흐름을 정리합니다."_s,
                                       Theme::body(), Theme::textMuted);
    description->setWordWrap(true);
    titles->addWidget(description);
    text->addLayout(titles);
    text->addWidget(m_button, 0, Qt::AlignLeft);
    m_error->setWordWrap(true);
    m_error->setObjectName(u"errorMessage"_s);
    m_error->hide();
    text->addWidget(m_error);

    auto* pictures = new QVBoxLayout;
    pictures->setSpacing(int(Theme::Space::section));
    pictures->addWidget(new PictureFrame, 0, Qt::AlignHCenter);
    auto* caption = new TavikLabel(u"졸린 타비크가 오늘의 일을 천천히 챙겨둘게요."_s,
                                   Theme::font(Theme::TextStyle::caption, Theme::Design::standard, QFont::DemiBold),
                                   Theme::textMuted);
    caption->setWordWrap(true);
    caption->setAlignment(Qt::AlignHCenter);
    caption->setFixedWidth(290);
    pictures->addWidget(caption, 0, Qt::AlignHCenter);

    auto* row = new QHBoxLayout;
    row->setSpacing(34);
    row->addStretch(1);
    row->addWidget(textColumn, 0, Qt::AlignVCenter);
    row->addLayout(pictures);
    row->addStretch(1);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(int(Theme::Space::xl), int(Theme::Space::xl), int(Theme::Space::xl),
                             int(Theme::Space::xl));
    root->addStretch(1);
    root->addLayout(row);
    root->addStretch(1);
    root->addWidget(m_version, 0, Qt::AlignRight | Qt::AlignBottom);

    connect(m_button, &QAbstractButton::clicked, this, &LoginView::startGoogleSignIn);
}

LoginView::~LoginView() = default;

QString LoginView::buttonText() const
{
    return m_button->label();
}

QString LoginView::versionText() const
{
    return m_version->text();
}

void LoginView::setSigningIn(bool on)
{
    m_signingIn = on;
    m_button->setBusy(on);
}

void LoginView::setErrorMessage(const std::optional<QString>& message)
{
    m_errorMessage = message;
    // Verbatim: Google's own words may be in it (TavikLabel shows plain text).
    m_error->setText(message.value_or(QString()));
    m_error->setVisible(message.has_value());
}

void LoginView::startGoogleSignIn()
{
    if (m_signingIn)
        return;
    setErrorMessage(std::nullopt);
    if (!GoogleSignInService::isConfigured()) {
        setErrorMessage(notConfiguredMessage);
        return;
    }
    setSigningIn(true);
    runSignIn();
}

QCoro::Task<void> LoginView::runSignIn()
{
    // The completion may rebuild the window and delete this screen: after
    // every wait, go on only while it exists.
    const QPointer<LoginView> self(this);
    ZadeAuthSession* session = m_session;
    GoogleSignInService* service = m_signIn;
    const OnAuthenticated onAuthenticated = m_onAuthenticated;

    std::optional<GoogleSignInResult> result;
    QString failure;
    try {
        // A sign-in must not race the session being restored.
        co_await session->restore();
        GoogleSignInResult signedIn = co_await service->signIn();
        result = std::move(signedIn);
    } catch (const GoogleSignInFailure& error) {
        failure = error.description();
    }
    if (!self)
        co_return;
    setSigningIn(false);
    if (!result) {
        setErrorMessage(failure);
        co_return;
    }
    co_await onAuthenticated(*result);
    if (!self)
        co_return;
    if (!session->isAuthenticated())
        setErrorMessage(sessionNotUsableMessage);
}
