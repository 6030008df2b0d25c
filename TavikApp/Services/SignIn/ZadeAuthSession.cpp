#include "ZadeAuthSession.h"

#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/Services/Diagnostics/CrashLogger.h"
#include "GoogleIdToken.h"
#include "GoogleSignInService.h"
#include "TavikAppCore/Support/Clock.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QLoggingCategory>
#include <QPointer>
#include <QThread>
#include <QUuid>

Q_LOGGING_CATEGORY(lcSession, "tavik.signin.session", QtInfoMsg)

using namespace Qt::StringLiterals;

namespace {

const QString logSource = u"ZadeAuthSession"_s;

std::optional<QString> trimmedNonEmpty(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QString describe(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const GoogleSignInFailure& failure) {
        return failure.description();
    } catch (...) {
    }
    return u"unknown failure"_s;
}

} // namespace

std::atomic<ZadeAuthSession*> ZadeAuthSession::s_shared = nullptr;

const QString ZadeAuthSession::notRememberedMessage =
    u"로그인 정보를 보안 저장소에 저장하지 못했습니다. 앱을 다시 시작하면 다시 로그인해야 합니다."_s;

struct ZadeAuthSession::RefreshOperation
{
    quint64 id = 0;
    bool done = false;
    bool cancelled = false; // by clear(): the outcome is never applied
    std::optional<GoogleSignInResult> result;
    std::exception_ptr error;
};

ZadeAuthSession::ZadeAuthSession(Options options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_store(m_options.service, m_options.account)
    , m_markStore(m_options.service, keyringMarkAccount)
{
    if (!m_options.refresh)
        m_options.refresh = [](QString token) { return GoogleSignInService::shared().refresh(std::move(token)); };
    load();
}

ZadeAuthSession::~ZadeAuthSession()
{
    ZadeAuthSession* self = this;
    s_shared.compare_exchange_strong(self, nullptr);
}

ZadeAuthSession& ZadeAuthSession::shared()
{
    Q_ASSERT(QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread());
    static ZadeAuthSession* const instance = [] {
        auto* session = new ZadeAuthSession(Options(), QCoreApplication::instance());
        // The crash capture sends a request prepared ahead, token included.
        connect(session, &ZadeAuthSession::changed, session, [] { CrashLogger::refresh(); });
        s_shared.store(session);
        CrashLogger::refresh(); // a session from the environment is held at once
        return session;
    }();
    return *instance;
}

QString ZadeAuthSession::sharedAccessToken()
{
    const ZadeAuthSession* session = s_shared.load();
    return session ? session->accessToken() : QString();
}

QDateTime ZadeAuthSession::now() const
{
    return m_options.now ? m_options.now() : Clock::now();
}

GoogleStoredAuthSession ZadeAuthSession::session() const
{
    QMutexLocker lock(&m_lock);
    return m_session;
}

QString ZadeAuthSession::accessToken() const
{
    QMutexLocker lock(&m_lock);
    return m_session.idToken;
}

bool ZadeAuthSession::isAuthenticated() const
{
    return isUsable(session());
}

bool ZadeAuthSession::expiresSoon(const GoogleStoredAuthSession& record, qint64 leewaySeconds) const
{
    std::optional<QDateTime> expiry = record.idTokenExpiresAt;
    if (!expiry)
        expiry = GoogleIdToken::readClaims(record.idToken).expiresAt;
    if (!expiry)
        return false; // a token without an expiry never expires
    return *expiry <= now().addSecs(leewaySeconds);
}

bool ZadeAuthSession::isUsable(const GoogleStoredAuthSession& record) const
{
    if (record.idToken.trimmed().isEmpty())
        return false;
    return !expiresSoon(record, 0) || trimmedNonEmpty(record.refreshToken).has_value();
}

std::optional<GoogleStoredAuthSession> ZadeAuthSession::sessionFromEnvironment() const
{
    const QProcessEnvironment& environment = m_options.environment;
    std::optional<QString> token;
    for (const QString& name :
         {u"TAVIK_APP_GOOGLE_ID_TOKEN"_s, u"TAVIK_APP_SUPABASE_ACCESS_TOKEN"_s, u"TAVIK_APP_ACCESS_TOKEN"_s}) {
        if (environment.contains(name) && (token = trimmedNonEmpty(environment.value(name))))
            break;
    }
    if (!token)
        return std::nullopt;
    const GoogleIdToken::Claims claims = GoogleIdToken::readClaims(*token);
    std::optional<QString> refreshToken;
    if (environment.contains(u"TAVIK_APP_GOOGLE_REFRESH_TOKEN"_s))
        refreshToken = trimmedNonEmpty(environment.value(u"TAVIK_APP_GOOGLE_REFRESH_TOKEN"_s));
    const GoogleStoredAuthSession record{
        .idToken = *token,
        .refreshToken = refreshToken,
        .email = claims.email,
        .displayName = claims.displayName,
        .idTokenExpiresAt = claims.expiresAt,
    };
    if (!isUsable(record))
        return std::nullopt;
    return record;
}

// Restoring.

QCoro::Task<void> ZadeAuthSession::load()
{
    const QPointer<ZadeAuthSession> self(this);
    const quint64 startGeneration = m_generation;
    if (const auto fromEnvironment = sessionFromEnvironment()) {
        // Held in memory only, until it is refreshed or replaced.
        {
            QMutexLocker lock(&m_lock);
            m_session = *fromEnvironment;
        }
        m_restored = true;
        Q_EMIT changed();
        Q_EMIT restored();
        co_return;
    }
    const SecretStore::ReadResult read = co_await m_store.read();
    if (!self)
        co_return;
    // A session applied or cleared meanwhile has the last word.
    if (m_generation == startGeneration) {
        using Status = SecretStore::ReadResult::Status;
        std::optional<GoogleStoredAuthSession> record;
        if (read.status == Status::found)
            record = GoogleStoredAuthSession::fromJson(read.text.toUtf8());
        if (record && isUsable(*record)) {
            QMutexLocker lock(&m_lock);
            m_session = *record;
        } else if (read.status == Status::found) {
            // Unreadable or unusable: removed (through the writer, in order).
            ++m_generation;
            flush();
        } else if (read.status == Status::failed) {
            // Not the same as no item: nothing is deleted, nothing can be kept.
            qCWarning(lcSession) << "the Secret Service could not be read:" << read.error;
            m_restoreFailed = true;
        }
    }
    if (!m_restoreFailed) {
        const SecretStore::ReadResult mark = co_await m_markStore.read();
        if (!self)
            co_return;
        if (mark.status == SecretStore::ReadResult::Status::found)
            m_keyringMark = mark.text;
        // A session kept before the keyring had marks.
        if (m_keyringMark.isEmpty() && mark.status == SecretStore::ReadResult::Status::notFound
            && m_generation == startGeneration && isAuthenticated())
            co_await markKeyring();
        if (!self)
            co_return;
    }
    m_restored = true;
    if (!accessToken().isEmpty())
        Q_EMIT changed();
    Q_EMIT restored();
}

QCoro::Task<void> ZadeAuthSession::restore()
{
    while (!m_restored)
        co_await qCoro(this, &ZadeAuthSession::restored);
}

// Holding and saving.

quint64 ZadeAuthSession::hold(const GoogleStoredAuthSession& record)
{
    {
        QMutexLocker lock(&m_lock);
        m_session = record;
    }
    const quint64 generation = ++m_generation;
    flush();
    Q_EMIT changed();
    return generation;
}

QCoro::Task<void> ZadeAuthSession::flush()
{
    if (m_flushing)
        co_return; // the running writer picks the latest session up
    m_flushing = true;
    const QPointer<ZadeAuthSession> self(this);
    while (m_persisted < m_generation) {
        const quint64 generation = m_generation;
        const GoogleStoredAuthSession record = session();
        const bool empty = record.idToken.trimmed().isEmpty();
        // Written in place: a failed write leaves the stored item as it was.
        // (No conditional around co_await: g++ 12 destroys its result twice.)
        SecretStore::WriteResult outcome;
        if (empty) {
            outcome = co_await m_store.remove();
        } else {
            const QString json = QString::fromUtf8(record.toJson());
            outcome = co_await m_store.write(json);
        }
        if (!self)
            co_return;
        if (outcome.ok && !empty && m_keyringMark.isEmpty())
            co_await markKeyring();
        if (!self)
            co_return;
        m_persisted = generation;
        m_saveFailed = !outcome.ok;
        if (!outcome.ok && !empty)
            AppLogService::logClientError(logSource, u"키링 세션 저장 실패"_s, outcome.error);
        else if (!outcome.ok)
            qCWarning(lcSession) << "the Secret Service item could not be deleted:" << outcome.error;
        Q_EMIT persisted();
    }
    m_flushing = false;
}

QCoro::Task<void> ZadeAuthSession::markKeyring()
{
    const QPointer<ZadeAuthSession> self(this);
    const QString mark = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const SecretStore::WriteResult outcome = co_await m_markStore.write(mark);
    if (!self)
        co_return;
    if (outcome.ok)
        m_keyringMark = mark;
    else
        qCWarning(lcSession) << "the keyring's mark could not be kept:" << outcome.error;
}

QCoro::Task<void> ZadeAuthSession::persistedUpTo(quint64 generation)
{
    while (m_persisted < generation)
        co_await qCoro(this, &ZadeAuthSession::persisted);
}

std::optional<quint64> ZadeAuthSession::store(const GoogleStoredAuthSession& record)
{
    if (isUsable(record))
        return hold(record);
    clearNow();
    AppLogService::logClientError(logSource, u"Google 세션을 저장하지 못했습니다."_s,
                                  u"id_token 또는 refresh_token 이 유효하지 않습니다."_s);
    return std::nullopt;
}

quint64 ZadeAuthSession::clearNow()
{
    if (m_refresh) {
        m_refresh->cancelled = true;
        m_refresh.reset();
    }
    return hold(GoogleStoredAuthSession());
}

std::optional<quint64> ZadeAuthSession::applyNow(const GoogleSignInResult& result)
{
    const GoogleStoredAuthSession held = session();
    std::optional<QString> refreshToken = trimmedNonEmpty(result.refreshToken);
    // A result without a refresh token keeps the held one for the same user.
    if (!refreshToken && held.email && held.email->compare(result.email, Qt::CaseInsensitive) == 0)
        refreshToken = held.refreshToken;
    const GoogleStoredAuthSession record{
        .idToken = result.idToken,
        .refreshToken = refreshToken,
        .email = result.email,
        .displayName = result.displayName,
        .idTokenExpiresAt = result.idTokenExpiresAt,
    };
    return store(record);
}

QCoro::Task<bool> ZadeAuthSession::apply(GoogleSignInResult result)
{
    const std::optional<quint64> generation = applyNow(result);
    if (!generation) {
        co_await persistedUpTo(m_generation);
        co_return false;
    }
    co_await persistedUpTo(*generation);
    co_return true;
}

QCoro::Task<void> ZadeAuthSession::setAccessToken(QString token)
{
    const QString trimmed = token.trimmed();
    if (trimmed.isEmpty()) {
        co_await clear();
        co_return;
    }
    const GoogleIdToken::Claims claims = GoogleIdToken::readClaims(trimmed);
    const GoogleStoredAuthSession record{
        .idToken = trimmed,
        .refreshToken = session().refreshToken,
        .email = claims.email,
        .displayName = claims.displayName,
        .idTokenExpiresAt = claims.expiresAt,
    };
    store(record);
    co_await persistedUpTo(m_generation);
}

QCoro::Task<void> ZadeAuthSession::clear()
{
    const quint64 generation = clearNow();
    co_await persistedUpTo(generation);
}

// Refreshing.

QCoro::Task<QString> ZadeAuthSession::ensureFreshToken()
{
    co_await restore();
    const GoogleStoredAuthSession copy = session();
    const QString token = copy.idToken;
    if (token.trimmed().isEmpty() || !expiresSoon(copy, refreshLeewaySeconds))
        co_return token;
    const std::optional<QString> refreshToken = trimmedNonEmpty(copy.refreshToken);
    if (!refreshToken)
        co_return token;
    std::shared_ptr<RefreshOperation> operation = m_refresh;
    if (!operation) {
        operation = std::make_shared<RefreshOperation>();
        operation->id = m_nextRefreshId++;
        m_refresh = operation;
        runRefresh(operation, *refreshToken);
    }
    co_return co_await resolve(operation, token);
}

QCoro::Task<void> ZadeAuthSession::runRefresh(std::shared_ptr<RefreshOperation> operation, QString refreshToken)
{
    const QPointer<ZadeAuthSession> self(this);
    const Refresher refresh = m_options.refresh;
    try {
        operation->result = co_await refresh(refreshToken);
    } catch (...) {
        operation->error = std::current_exception();
    }
    if (!self)
        co_return;
    // A refresh that clear() dropped stores nothing, even when its answer came.
    if (operation->result && !operation->cancelled)
        applyNow(*operation->result);
    operation->done = true;
    if (m_refresh == operation)
        m_refresh.reset();
    Q_EMIT refreshEnded();
}

QCoro::Task<QString> ZadeAuthSession::resolve(std::shared_ptr<RefreshOperation> operation, QString fallback)
{
    while (!operation->done)
        co_await qCoro(this, &ZadeAuthSession::refreshEnded);
    if (operation->cancelled) {
        const QString current = accessToken();
        co_return current.trimmed().isEmpty() ? fallback : current;
    }
    if (operation->result) {
        // A copy: every waiter reads the shared result, and co_return moves
        // from a non-const lvalue.
        const QString renewed = operation->result->idToken;
        co_return renewed;
    }
    AppLogService::logClientError(logSource, u"Google 토큰 갱신에 실패했습니다."_s, describe(operation->error));
    const QString current = accessToken();
    co_return current.trimmed().isEmpty() ? fallback : current;
}
