#include "SecretRedaction.h"
#include "CredentialNames.h"
#include "SecretRedactionScan.h"

#include <QRegularExpression>
#include <array>

using namespace Qt::StringLiterals;

namespace SecretRedaction {

using namespace Scan;

namespace {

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
    // The password runs to the authority's last '@': it may hold '@' itself.
    static const QRegularExpression pattern(QStringLiteral(R"([A-Za-z][A-Za-z0-9+.\-]*://[^/?#\s@:]*:([^/?#\s]+)@)"));
    return pattern;
}

// <name attributes>value</name>
const QRegularExpression& elementPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(<([A-Za-z_][A-Za-z0-9_.:\-]{0,99})(?:\s[^<>]*)?>([^<]+)</\1\s*>)"));
    return pattern;
}

// Google's access tokens, API keys, refresh tokens, client secrets and
// authorization codes, and JSON Web Tokens (a header and a payload of
// base64url JSON objects, then the signature).
const QRegularExpression& tokenPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"re((?<![A-Za-z0-9_.\-])(ya29\.[A-Za-z0-9_\-]{16,}|AIza[A-Za-z0-9_\-]{30,})re"
                       R"re(|1//[A-Za-z0-9_\-]{16,}|eyJ[A-Za-z0-9_\-]{8,}\.eyJ[A-Za-z0-9_\-]{8,}\.[A-Za-z0-9_\-]*)re"
                       R"re(|GOCSPX-[A-Za-z0-9_\-]{10,}|4/0A[A-Za-z0-9_\-]{10,}))re"));
    return pattern;
}

// A PEM block's content, to its end line or, cut short, to the end.
const QRegularExpression& pemPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(-----BEGIN ([A-Z0-9 ]{1,40})-----([\s\S]*?)(?:-----END \1-----|\z))"));
    return pattern;
}

// ["name", "value"], a header or a field in a list of pairs.
const QRegularExpression& pairListPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"re(\[\s*"([^"\\]{1,100})"\s*,\s*"((?:[^"\\]|\\.)*)"\s*\])re"));
    return pattern;
}

// An object without objects inside, and in it the member that names a
// field and the member "value" ({"name": "client_secret", "value": "…"}).
const QRegularExpression& flatObjectPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(\{[^{}]{0,4000}\})"));
    return pattern;
}

const QRegularExpression& fieldNamePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"re("(?:name|key|header|field|param|parameter)"\s*:\s*"([^"\\]{1,100})")re"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression& fieldValuePattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"re("value"\s*:\s*(?:"((?:[^"\\]|\\.)*)"|([^\s,}\]]+)))re"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

bool namesSecret(QStringView name)
{
    return isSecretParameter(name) || isCredentialHeader(name);
}

// The values of name/value members whose name is a secret's.
QString redactNamedValues(const QString& text)
{
    Edits edits(text);
    auto objects = flatObjectPattern().globalMatch(text);
    while (objects.hasNext()) {
        const auto object = objects.next();
        const QStringView body = object.capturedView(0);
        const auto name = fieldNamePattern().match(body);
        if (!name.hasMatch() || !namesSecret(name.capturedView(1)))
            continue;
        const auto value = fieldValuePattern().match(body);
        const int group = value.capturedStart(1) >= 0 ? 1 : 2;
        if (value.hasMatch())
            edits.replace(object.capturedStart(0) + value.capturedStart(group),
                          object.capturedStart(0) + value.capturedEnd(group));
    }
    return edits.result();
}

// Replaces, in every match for which `keep` says no, the first captured group
// among `groups` that matched.
template <typename Keep>
QString replaceGroup(const QString& text, const QRegularExpression& pattern, std::initializer_list<int> groups,
                     Keep keep)
{
    Edits edits(text);
    auto matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const auto match = matches.next();
        if (keep(match))
            continue;
        for (int group : groups) {
            if (match.capturedStart(group) < 0)
                continue;
            edits.replace(match.capturedStart(group), match.capturedEnd(group));
            break;
        }
    }
    return edits.result();
}

bool keepNothing(const QRegularExpressionMatch&)
{
    return false;
}

bool keepPair(const QRegularExpressionMatch& match)
{
    return !namesSecret(match.capturedView(1));
}

bool keepElement(const QRegularExpressionMatch& match)
{
    QStringView name = match.capturedView(1);
    if (const qsizetype colon = name.lastIndexOf(u':'); colon >= 0)
        name = name.sliced(colon + 1);
    return !isPlainlySecret(name);
}

enum Mark : unsigned {
    pairMark = 1,         // '=', ':', an encoded '=', the word "is" or an option
    userInfoMark = 2,     // '@'
    bearerMark = 4,       // "bearer" in any case
    elementMark = 8,      // "</"
    tokenMark = 16,       // "ya29.", "AIza", "1//", "eyJ", "GOCSPX-" or "4/0A"
    pemMark = 32,         // "-----BEGIN "
    pairListMark = 64,    // '[' before a quote
    namedValueMark = 128, // "value" in double quotes
};

// The characters at which a form may start.
constexpr auto interesting = [] {
    std::array<bool, 128> table{};
    for (char c : {'=', ':', '@', '<', 'y', 'z', '1', 'J', 'i', 'I', 'b', 'B', '%', '-', 'G', '4', '[', '"'})
        table[size_t(c)] = true;
    return table;
}();

// What forms the text may hold, in one pass: most log texts hold none of
// their marks, and then no pattern runs.
unsigned marks(QStringView t)
{
    const char16_t* const s = t.utf16();
    const qsizetype size = t.size();
    const auto at = [&](qsizetype k, char16_t c) { return k < size && s[k] == c; };
    unsigned found = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = s[i];
        if (c >= 128 || !interesting[c])
            continue;
        switch (c) {
        case u'=':
        case u':': found |= pairMark; break;
        case u'@': found |= userInfoMark; break;
        case u'<':
            if (at(i + 1, u'/'))
                found |= elementMark;
            break;
        case u'y':
            if (at(i + 1, u'a') && at(i + 2, u'2') && at(i + 3, u'9') && at(i + 4, u'.'))
                found |= tokenMark;
            break;
        case u'z': // "AIza"
            if (i >= 2 && s[i - 2] == u'A' && s[i - 1] == u'I' && at(i + 1, u'a'))
                found |= tokenMark;
            break;
        case u'1':
            if (at(i + 1, u'/') && at(i + 2, u'/'))
                found |= tokenMark;
            break;
        case u'J': // "eyJ"
            if (i >= 2 && s[i - 2] == u'e' && s[i - 1] == u'y')
                found |= tokenMark;
            break;
        case u'i':
        case u'I':
            if (i + 1 < size && (s[i + 1] | 0x20) == u's' && isWordIs(t, i))
                found |= pairMark;
            break;
        case u'%':
            if (escapeOf(t, i, {"3D"_L1}) > 0)
                found |= pairMark;
            break;
        case u'-':
            if (t.sliced(i).startsWith("-----BEGIN "_L1))
                found |= pemMark;
            else if ((i == 0 || isSpace(s[i - 1]))
                     && (at(i + 1, u'-') || (at(i + 1, u'u') && i + 2 < size && isBlank(s[i + 2]))))
                found |= pairMark; // "--password x", "-u user:x"
            break;
        case u'G':
            if (t.sliced(i).startsWith("GOCSPX-"_L1))
                found |= tokenMark;
            break;
        case u'4':
            if (at(i + 1, u'/') && at(i + 2, u'0') && at(i + 3, u'A'))
                found |= tokenMark;
            break;
        case u'[': {
            qsizetype k = i + 1;
            while (k < size && isSpace(s[k]))
                ++k;
            if (at(k, u'"'))
                found |= pairListMark;
            break;
        }
        case u'"':
            if (t.sliced(i + 1).startsWith("value\""_L1, Qt::CaseInsensitive))
                found |= namedValueMark;
            break;
        default: {
            // "bearer" in any case: `| 0x20` lower-cases an ASCII letter.
            static constexpr char16_t rest[] = u"earer";
            qsizetype k = 0;
            while (k < 5 && i + 1 + k < size && (s[i + 1 + k] | 0x20) == rest[k])
                ++k;
            if (k == 5)
                found |= bearerMark;
            break;
        }
        }
    }
    return found;
}

} // namespace

QString Scan::decodedTail(QStringView written)
{
    QString name = written.toString();
    for (int round = 0; round < 3 && name.contains(u'%'); ++round) {
        QString decoded;
        for (qsizetype k = 0; k < name.size(); ++k) {
            if (name[k] == u'%' && k + 2 < name.size() && isHexDigit(name[k + 1].unicode())
                && isHexDigit(name[k + 2].unicode())) {
                decoded += QChar(char16_t(QStringView(name).sliced(k + 1, 2).toUInt(nullptr, 16)));
                k += 2;
            } else {
                decoded += name[k];
            }
        }
        if (decoded == name)
            break;
        name = decoded;
    }
    qsizetype end = name.size();
    while (end > 0 && name[end - 1] == u']')
        --end;
    qsizetype begin = end;
    while (begin > 0 && isNameChar(name[begin - 1].unicode()))
        --begin;
    return name.sliced(begin, end - begin);
}

bool isSecretParameter(QStringView name)
{
    if (CredentialNames::match(name) != CredentialNames::Match::none)
        return true;
    // The log's wider words, common in an address ("spaceKey=DEV", "code=SUMMER10").
    static constexpr QLatin1StringView exact[] = {
        "key"_L1, "code"_L1, "user_code"_L1, "auth"_L1, "session"_L1,
    };
    static constexpr QLatin1StringView suffixes[] = {"_key"_L1, "-key"_L1, "accesskey"_L1};
    for (QLatin1StringView word : exact) {
        if (name.compare(word, Qt::CaseInsensitive) == 0)
            return true;
    }
    for (QLatin1StringView suffix : suffixes) {
        if (name.endsWith(suffix, Qt::CaseInsensitive))
            return true;
    }
    if (name.endsWith(u"비밀번호"))
        return true;
    // camelCase, as "_key" in snake case: "privateKey", "signingKey".
    const qsizetype n = name.size();
    return n > 3 && name.endsWith("Key"_L1)
        && ((name[n - 4] >= u'a' && name[n - 4] <= u'z') || (name[n - 4] >= u'0' && name[n - 4] <= u'9'));
}

QString redact(const QString& text)
{
    const unsigned found = marks(text);
    if (found == 0)
        return text;
    QString out = text;
    if (found & pemMark)
        out = replaceGroup(out, pemPattern(), {2}, keepNothing);
    if (found & namedValueMark)
        out = redactNamedValues(out);
    if (found & pairListMark)
        out = replaceGroup(out, pairListPattern(), {2}, keepPair);
    if (found & pairMark)
        out = redactPairs(out);
    if (found & bearerMark)
        out = replaceGroup(out, bearerPattern(), {1}, keepNothing);
    if (found & elementMark)
        out = replaceGroup(out, elementPattern(), {2}, keepElement);
    if (found & tokenMark)
        out = replaceGroup(out, tokenPattern(), {1}, keepNothing);
    if (found & userInfoMark)
        out = replaceGroup(out, userInfoPattern(), {1}, keepNothing);
    return out;
}

} // namespace SecretRedaction
