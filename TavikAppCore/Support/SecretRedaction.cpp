#include "SecretRedaction.h"

#include <QRegularExpression>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace SecretRedaction {

namespace {

const QString marker = QStringLiteral("REDACTED");

// name=value wherever the name starts a word: in a query or a fragment, a
// form body, or prose. The name may be percent-encoded ("ke%79"); the value
// runs to the next separator, blank or quote.
const QRegularExpression& parameterPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"((?<![A-Za-z0-9_.%\-])((?:[A-Za-z0-9_.\-]|%[0-9A-Fa-f]{2})+)=([^&;#\s"'<>]*))"));
    return pattern;
}

// "name": "value" or "name": value, as JSON writes a member.
const QRegularExpression& jsonMemberPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"re("([^"\\]{1,100})"\s*:\s*(?:"((?:[^"\\]|\\.)*)"|([^\s,}\]"]+)))re"));
    return pattern;
}

// A header line that carries a credential, to the end of the line. The
// scheme word of an "Authorization" value stays ("Authorization: Basic REDACTED").
const QRegularExpression& headerPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(\b(?:(?:proxy-)?authorization|(?:set-)?cookie|x-api-key)\s*:\s*)"
                       R"((?:(?:bearer|basic|digest|token)\s+)?([^\r\n]+))"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// "Bearer <token>" anywhere else.
const QRegularExpression& bearerPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(\bbearer\s+([A-Za-z0-9\-._~+/]+=*))"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// scheme://user:password@
const QRegularExpression& userInfoPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"([A-Za-z][A-Za-z0-9+.\-]*://[^/?#\s@:]*:([^/?#\s@]+)@)"));
    return pattern;
}

// Replaces, in every match for which `keep` says no, the first captured group
// among `groups` that matched.
template <typename Keep>
QString replaceGroup(const QString& text, const QRegularExpression& pattern, std::initializer_list<int> groups,
                     Keep keep)
{
    QString out;
    qsizetype copied = 0;
    auto matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const auto match = matches.next();
        if (keep(match))
            continue;
        for (int group : groups) {
            if (match.capturedStart(group) < 0)
                continue;
            if (match.capturedLength(group) == 0 || match.capturedView(group) == marker)
                break;
            out += QStringView(text).mid(copied, match.capturedStart(group) - copied);
            out += marker;
            copied = match.capturedEnd(group);
            break;
        }
    }
    if (copied == 0)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

bool keepParameter(const QRegularExpressionMatch& match)
{
    const QStringView name = match.capturedView(1);
    if (!name.contains(u'%'))
        return !isSecretParameter(name);
    return !isSecretParameter(QUrl::fromPercentEncoding(name.toLatin1()));
}

bool keepNothing(const QRegularExpressionMatch&)
{
    return false;
}

// Every form above holds '=', ':' or '@', or the word "bearer" in any case.
// Most log texts hold none: one pass over them instead of five patterns.
bool mayHoldSecret(QStringView text)
{
    static constexpr char16_t bearer[] = u"bearer";
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'=' || c == u':' || c == u'@')
            return true;
        // `c | 0x20` is one of these lower-case letters only for the letter
        // and its capital; no character beyond ASCII matches them caselessly.
        if ((c | 0x20) != u'b' || size - i < 6)
            continue;
        qsizetype k = 1;
        while (k < 6 && (text[i + k].unicode() | 0x20) == bearer[k])
            ++k;
        if (k == 6)
            return true;
    }
    return false;
}

} // namespace

bool isSecretParameter(QStringView name)
{
    const QString lower = name.toString().toLower();
    static const QStringList exact = {
        u"key"_s, u"code"_s, u"auth_code"_s, u"device_code"_s, u"user_code"_s, u"sig"_s,
        u"auth"_s, u"authorization"_s, u"assertion"_s, u"otp"_s, u"passwd"_s, u"pwd"_s,
        u"sessionid"_s, u"cookie"_s, u"set-cookie"_s,
    };
    static const QStringList suffixes = {
        u"token"_s, u"secret"_s, u"password"_s, u"signature"_s, u"_key"_s, u"-key"_s, u"apikey"_s,
    };
    if (exact.contains(lower))
        return true;
    for (const QString& suffix : suffixes) {
        if (lower.endsWith(suffix))
            return true;
    }
    return false;
}

QString redact(const QString& text)
{
    if (!mayHoldSecret(text))
        return text;
    QString out = replaceGroup(text, jsonMemberPattern(), {2, 3}, [](const QRegularExpressionMatch& match) {
        return !isSecretParameter(match.capturedView(1));
    });
    out = replaceGroup(out, headerPattern(), {1}, keepNothing);
    out = replaceGroup(out, bearerPattern(), {1}, keepNothing);
    out = replaceGroup(out, parameterPattern(), {2}, keepParameter);
    return replaceGroup(out, userInfoPattern(), {1}, keepNothing);
}

} // namespace SecretRedaction
