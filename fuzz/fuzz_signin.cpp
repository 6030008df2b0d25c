// The sign-in's readers of outside input. The first byte picks one:
//   A  a loopback redirect request: the request line alone decides, the
//      state is checked first and exactly, a code is never empty;
//   B  a token endpoint answer: never laxer than QJsonDocument;
//   C  an ID token: the strict and the lenient claim readers agree, and an
//      accepted token expires after now;
//   D  the stored session's JSON: an accepted record reads back as itself;
//   E  base64url: bytes written out read back as themselves.
#include "FuzzSupport.h"
#include "TavikApp/Services/SignIn/GoogleIdToken.h"
#include "TavikApp/Services/SignIn/LoopbackOAuthRequest.h"
#include "TavikApp/Services/SignIn/GoogleStoredAuthSession.h"
#include "TavikApp/Utils/Base64Url.h"

#include <QJsonDocument>

namespace {

namespace Receiver = LoopbackOAuthRequest;

bool same(const Receiver::Verdict& a, const Receiver::Verdict& b)
{
    return a.kind == b.kind && a.code == b.code && a.message == b.message &&
           (a.kind != Receiver::Verdict::Kind::failure || a.failure == b.failure);
}

void request(QByteArrayView bytes)
{
    const QString state = QStringLiteral("st4te");
    const Receiver::Verdict verdict = Receiver::judge(bytes, state);
    if (verdict.kind == Receiver::Verdict::Kind::code)
        FUZZ_CHECK(!verdict.code.isEmpty());
    if (verdict.kind == Receiver::Verdict::Kind::failure &&
        verdict.failure == Receiver::Failure::authorizationFailed)
        FUZZ_CHECK(!verdict.message.isEmpty());
    if (const qsizetype end = bytes.indexOf(QByteArrayView("\r\n")); end >= 0) {
        const QByteArray other = bytes.first(end + 2).toByteArray() + "X-Other: ?state=x&code=y\r\n\r\n";
        FUZZ_CHECK(same(Receiver::judge(other, state), verdict));
    }
    // A request that would be accepted for one state is refused for any other.
    if (verdict.kind != Receiver::Verdict::Kind::notRedirect) {
        const Receiver::Verdict forged = Receiver::judge(bytes, QStringLiteral("other"));
        FUZZ_CHECK(forged.kind == Receiver::Verdict::Kind::failure);
        if (verdict.kind == Receiver::Verdict::Kind::code || verdict.failure != Receiver::Failure::stateMismatch)
            FUZZ_CHECK(forged.failure == Receiver::Failure::stateMismatch);
    }
}

void tokenAnswer(QByteArrayView bytes)
{
    const QByteArray body = bytes.toByteArray();
    if (GoogleSignInTokenResponse::decode(body)) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
        FUZZ_CHECK(error.error == QJsonParseError::NoError && doc.isObject());
    }
}

void idToken(QByteArrayView bytes)
{
    const QString token = QString::fromUtf8(bytes);
    const QDateTime now(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC);
    const GoogleIdToken::Claims claims = GoogleIdToken::readClaims(token);
    if (claims.expiresAt)
        FUZZ_CHECK(claims.expiresAt->isValid());
    try {
        const GoogleIDTokenIdentity identity = GoogleIdToken::decodeIdentity(token, now);
        FUZZ_CHECK(claims.email == identity.email && claims.displayName == identity.displayName &&
                   claims.expiresAt == identity.expiresAt && identity.expiresAt > now);
    } catch (const GoogleSignInError& error) {
        if (!GoogleIdToken::payload(token))
            FUZZ_CHECK(error.kind() == GoogleSignInError::Kind::invalidIDToken);
    }
}

void storedSession(QByteArrayView bytes)
{
    const auto record = GoogleStoredAuthSession::fromJson(bytes);
    if (!record)
        return;
    const auto again = GoogleStoredAuthSession::fromJson(record->toJson());
    FUZZ_CHECK(again && *again == *record);
}

void base64Url(QByteArrayView bytes)
{
    const QString text = Base64Url::encode(bytes);
    FUZZ_CHECK(!text.contains(u'=') && !text.contains(u'+') && !text.contains(u'/'));
    const auto decoded = Base64Url::decode(text);
    FUZZ_CHECK(decoded && *decoded == bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArrayView rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    switch (data[0] % 5) {
    case 0: request(rest); break;     // 'A'
    case 1: tokenAnswer(rest); break; // 'B'
    case 2: idToken(rest); break;     // 'C'
    case 3: storedSession(rest); break; // 'D'
    case 4: base64Url(rest); break;   // 'E'
    }
    return 0;
}
