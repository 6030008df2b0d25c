#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// One request that reaches an OAuth loopback receiver, judged from its bytes
// (LoopbackOAuthReceiver serves the connections). Pure functions.
namespace LoopbackOAuthRequest {

enum class Failure { listenerFailed, openBrowserFailed, stateMismatch, authorizationFailed, authorizationCodeMissing,
                     timedOut };

struct Verdict
{
    enum class Kind { notRedirect, code, failure };
    Kind kind = Kind::notRedirect;
    QString code;      // code
    Failure failure{}; // failure
    QString message;   // failure authorizationFailed: the "error" value
};

// The request line (up to the first CR LF, or all) read as "METHOD TARGET
// ...", the target as a URL on 127.0.0.1 and its query percent-decoded ("+"
// stays), a later item replacing an earlier one. No "state" (or no request
// line, no URL, no UTF-8): not the redirect. Then, in this order: a state
// other than the expected one exactly; a non-empty "error"; a non-empty
// "code"; else no code. Method and path are not examined.
Verdict judge(QByteArrayView request, const QString& expectedState);

// The bytes written for a page: status 200, the type, the length, "Connection: close".
QByteArray response(const QByteArray& body);

// The longest request read; what comes after is not looked at.
inline constexpr qsizetype maxBytes = 16'384;

} // namespace LoopbackOAuthRequest
