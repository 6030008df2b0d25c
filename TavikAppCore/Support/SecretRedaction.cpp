#include "SecretRedaction.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace SecretRedaction {

namespace {

const QString marker = QStringLiteral("REDACTED");

// name=value right after "?", "&", ";" or "#"; the value runs to the next
// separator, blank or quote.
const QRegularExpression& parameterPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"((?<=[?&;#])([A-Za-z0-9_.\-]+)=([^&;#\s"'<>]*))"));
    return pattern;
}

// scheme://user:password@
const QRegularExpression& userInfoPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"([A-Za-z][A-Za-z0-9+.\-]*://[^/?#\s@:]*:([^/?#\s@]+)@)"));
    return pattern;
}

// Replaces the captured group `group` of every match for which `keep` says no.
template <typename Keep>
QString replaceGroup(const QString& text, const QRegularExpression& pattern, int group, Keep keep)
{
    QString out;
    qsizetype copied = 0;
    auto matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const auto match = matches.next();
        if (keep(match) || match.capturedLength(group) == 0)
            continue;
        out += QStringView(text).mid(copied, match.capturedStart(group) - copied);
        out += marker;
        copied = match.capturedEnd(group);
    }
    if (copied == 0)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

} // namespace

bool isSecretParameter(QStringView name)
{
    const QString lower = name.toString().toLower();
    static const QStringList exact = {
        u"key"_s, u"code"_s, u"auth_code"_s, u"device_code"_s, u"user_code"_s, u"sig"_s,
        u"auth"_s, u"authorization"_s, u"assertion"_s, u"otp"_s, u"passwd"_s, u"pwd"_s,
        u"sessionid"_s,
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
    if (!text.contains(u'=') && !text.contains(u'@'))
        return text;
    QString out = replaceGroup(text, parameterPattern(), 2, [](const QRegularExpressionMatch& match) {
        return !isSecretParameter(match.capturedView(1));
    });
    return replaceGroup(out, userInfoPattern(), 1, [](const QRegularExpressionMatch&) { return false; });
}

} // namespace SecretRedaction
