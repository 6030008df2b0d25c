#include "SecretRedaction.h"

#include <QRegularExpression>
#include <QUrl>
#include <array>
#include <optional>

using namespace Qt::StringLiterals;

namespace SecretRedaction {

namespace {

const QString marker = QStringLiteral("REDACTED");

bool isAsciiAlnum(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool isNameChar(char16_t c)
{
    return isAsciiAlnum(c) || c == u'_' || c == u'.' || c == u'-';
}

bool isHexDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || ((c | 0x20) >= u'a' && (c | 0x20) <= u'f');
}

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

bool isSpace(char16_t c)
{
    return isBlank(c) || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}

// Names that carry a secret as a parameter or a member ("key=…", "code": …)
// but are common words in prose ("status code: 500", "the key is missing").
bool isPlainlySecret(QStringView name)
{
    static constexpr QLatin1StringView words[] = {"key"_L1, "code"_L1, "sig"_L1, "auth"_L1};
    if (!isSecretParameter(name))
        return false;
    for (QLatin1StringView word : words) {
        if (name.compare(word, Qt::CaseInsensitive) == 0)
            return false;
    }
    return true;
}

// A header whose whole value is a credential; "x-authorization" counts too.
bool isCredentialHeader(QStringView name)
{
    static constexpr QLatin1StringView headers[] = {
        "authorization"_L1, "proxy-authorization"_L1, "cookie"_L1, "set-cookie"_L1, "x-api-key"_L1, "x-goog-api-key"_L1,
    };
    for (QLatin1StringView header : headers) {
        if (!name.endsWith(header, Qt::CaseInsensitive))
            continue;
        const qsizetype before = name.size() - header.size();
        if (before == 0 || name[before - 1] == u'-' || name[before - 1] == u'.')
            return true;
    }
    return false;
}

// The spans to become the marker, in order, over the text they were found in.
class Edits
{
public:
    explicit Edits(const QString& text) : m_text(text) {}

    void replace(qsizetype begin, qsizetype end)
    {
        const QStringView span = QStringView(m_text).sliced(begin, end - begin);
        if (span.isEmpty() || span == marker)
            return;
        m_out += QStringView(m_text).sliced(m_copied, begin - m_copied);
        m_out += marker;
        m_copied = end;
    }

    QString result() const
    {
        if (m_copied == 0)
            return m_text;
        QString out = m_out;
        out += QStringView(m_text).sliced(m_copied);
        return out;
    }

private:
    const QString& m_text;
    QString m_out;
    qsizetype m_copied = 0;
};

enum class ValueKind {
    parameter, // name=value: to the next separator, blank or quote
    member,    // "name": value: to the next blank, ',', '}' or ']'
    prose,     // name: value, name = value, name is value: one word
};

bool endsValue(ValueKind kind, char16_t c)
{
    if (isSpace(c) || c == u'"' || c == u'\'')
        return true;
    switch (kind) {
    case ValueKind::parameter: return c == u'&' || c == u';' || c == u'#' || c == u'<' || c == u'>';
    case ValueKind::member: return c == u',' || c == u'}' || c == u']';
    case ValueKind::prose: return c == u',' || c == u';' || c == u'<' || c == u'>';
    }
    return true;
}

// Redacts the value that starts at `start` (after a separator) and gives
// where the scan goes on.
qsizetype redactValue(QStringView t, qsizetype start, ValueKind kind, Edits& edits)
{
    const qsizetype n = t.size();
    qsizetype i = start;
    if (kind == ValueKind::member) {
        while (i < n && isSpace(t[i].unicode()))
            ++i;
    } else if (kind == ValueKind::prose) {
        while (i < n && isBlank(t[i].unicode()))
            ++i;
    }
    if (i < n && (t[i] == u'"' || t[i] == u'\'')) {
        // A quoted value, escapes and all; one left open runs to the end of its line.
        const QChar quote = t[i];
        qsizetype j = i + 1;
        while (j < n && t[j] != quote && t[j] != u'\n') {
            if (t[j] == u'\\' && j + 1 < n)
                ++j;
            ++j;
        }
        j = std::min(j, n);
        edits.replace(i + 1, j);
        return j;
    }
    qsizetype j = i;
    while (j < n && !endsValue(kind, t[j].unicode()))
        ++j;
    if (j == i)
        return start;
    edits.replace(i, j);
    return j;
}

// A credential header's value to the end of the line; a scheme word stays
// ("Authorization: Basic REDACTED").
qsizetype redactHeaderValue(QStringView t, qsizetype start, Edits& edits)
{
    static constexpr QLatin1StringView schemes[] = {"bearer"_L1, "basic"_L1, "digest"_L1, "token"_L1};
    const qsizetype n = t.size();
    qsizetype i = start;
    while (i < n && isBlank(t[i].unicode()))
        ++i;
    for (QLatin1StringView scheme : schemes) {
        const qsizetype after = i + scheme.size();
        if (after < n && isBlank(t[after].unicode())
            && t.sliced(i, scheme.size()).compare(scheme, Qt::CaseInsensitive) == 0) {
            i = after;
            while (i < n && isBlank(t[i].unicode()))
                ++i;
            break;
        }
    }
    qsizetype j = i;
    while (j < n && t[j] != u'\r' && t[j] != u'\n')
        ++j;
    edits.replace(i, j);
    return std::max(j, start);
}

// The name as written (percent escapes decoded), or nothing when a '%' of
// it is not an escape.
std::optional<QString> decodedName(QStringView name)
{
    if (!name.contains(u'%'))
        return name.toString();
    for (qsizetype k = 0; k < name.size(); ++k) {
        if (name[k] == u'%'
            && (k + 2 >= name.size() || !isHexDigit(name[k + 1].unicode()) || !isHexDigit(name[k + 2].unicode())))
            return std::nullopt;
    }
    return QUrl::fromPercentEncoding(name.toLatin1());
}

// At a '=' or ':' at `p`: the name before it, and its value when the name
// says it is a secret. Gives where the scan goes on.
qsizetype redactPair(QStringView t, qsizetype p, Edits& edits)
{
    const char16_t separator = t[p].unicode();
    qsizetype end = p;
    while (end > 0 && isBlank(t[end - 1].unicode()))
        --end;
    const bool spaced = end != p;
    if (end == 0)
        return p + 1;

    const QChar last = t[end - 1];
    if (last == u'"' || last == u'\'') {
        // "name": value or 'name': value, the name at most 100 characters.
        qsizetype open = end - 2;
        const qsizetype limit = std::max<qsizetype>(0, end - 2 - 100);
        while (open >= limit && t[open] != last && t[open] != u'\\')
            --open;
        if (open < limit || open < 0 || t[open] != last || open == end - 2)
            return p + 1;
        if (!isSecretParameter(t.sliced(open + 1, end - 2 - open)))
            return p + 1;
        return std::max(p + 1, redactValue(t, p + 1, ValueKind::member, edits));
    }

    qsizetype begin = end;
    while (begin > 0 && (isNameChar(t[begin - 1].unicode()) || t[begin - 1] == u'%'))
        --begin;
    if (begin == end)
        return p + 1;
    const QStringView written = t.sliced(begin, end - begin);
    if (separator == u':' && isCredentialHeader(written))
        return std::max(p + 1, redactHeaderValue(t, p + 1, edits));
    const std::optional<QString> name = decodedName(written);
    if (!name)
        return p + 1;
    if (separator == u'=' && !spaced) {
        if (!isSecretParameter(*name))
            return p + 1;
        return std::max(p + 1, redactValue(t, p + 1, ValueKind::parameter, edits));
    }
    if (!isPlainlySecret(*name))
        return p + 1;
    return std::max(p + 1, redactValue(t, p + 1, ValueKind::prose, edits));
}

// "is" as a word at `p`, between blanks.
bool isWordIs(QStringView t, qsizetype p)
{
    return p > 0 && p + 2 < t.size() && (t[p + 1].unicode() | 0x20) == u's' && isBlank(t[p - 1].unicode())
        && isBlank(t[p + 2].unicode());
}

// "name is value" with the "is" at `p`.
qsizetype redactIsPhrase(QStringView t, qsizetype p, Edits& edits)
{
    qsizetype end = p;
    while (end > 0 && isBlank(t[end - 1].unicode()))
        --end;
    qsizetype begin = end;
    while (begin > 0 && isNameChar(t[begin - 1].unicode()))
        --begin;
    if (begin == end || !isPlainlySecret(t.sliced(begin, end - begin)))
        return p + 1;
    return std::max(p + 1, redactValue(t, p + 2, ValueKind::prose, edits));
}

// Parameters, members, credential headers and prose pairs, in one pass.
QString redactPairs(const QString& text)
{
    const QStringView t(text);
    Edits edits(text);
    qsizetype i = 0;
    while (i < t.size()) {
        const char16_t c = t[i].unicode();
        if (c == u'=' || c == u':')
            i = redactPair(t, i, edits);
        else if ((c | 0x20) == u'i' && isWordIs(t, i))
            i = redactIsPhrase(t, i, edits);
        else
            ++i;
    }
    return edits.result();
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

// <name attributes>value</name>
const QRegularExpression& elementPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(<([A-Za-z_][A-Za-z0-9_.:\-]{0,99})(?:\s[^<>]*)?>([^<]+)</\1\s*>)"));
    return pattern;
}

// Google's access tokens, API keys and refresh tokens, and JSON Web Tokens
// (a header and a payload of base64url JSON objects, then the signature).
const QRegularExpression& tokenPattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        R"re((?<![A-Za-z0-9_.\-])(ya29\.[A-Za-z0-9_\-]{16,}|AIza[A-Za-z0-9_\-]{30,})re"
        R"re(|1//[A-Za-z0-9_\-]{16,}|eyJ[A-Za-z0-9_\-]{8,}\.eyJ[A-Za-z0-9_\-]{8,}\.[A-Za-z0-9_\-]*))re"));
    return pattern;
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

bool keepElement(const QRegularExpressionMatch& match)
{
    QStringView name = match.capturedView(1);
    if (const qsizetype colon = name.lastIndexOf(u':'); colon >= 0)
        name = name.sliced(colon + 1);
    return !isPlainlySecret(name);
}

enum Mark : unsigned {
    pairMark = 1,     // '=', ':' or the word "is"
    userInfoMark = 2, // '@'
    bearerMark = 4,   // "bearer" in any case
    elementMark = 8,  // "</"
    tokenMark = 16,   // "ya29.", "AIza", "1//" or "eyJ"
};

// The characters at which a form may start.
constexpr auto interesting = [] {
    std::array<bool, 128> table{};
    for (char c : {'=', ':', '@', '<', 'y', 'z', '1', 'J', 'i', 'I', 'b', 'B'})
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

bool isSecretParameter(QStringView name)
{
    static constexpr QLatin1StringView exact[] = {
        "key"_L1,    "code"_L1, "auth_code"_L1,     "device_code"_L1, "user_code"_L1,
        "sig"_L1,    "auth"_L1, "authorization"_L1, "assertion"_L1,   "otp"_L1,
        "passwd"_L1, "pwd"_L1,  "sessionid"_L1,     "cookie"_L1,      "set-cookie"_L1,
    };
    static constexpr QLatin1StringView suffixes[] = {
        "token"_L1, "secret"_L1, "password"_L1, "signature"_L1, "_key"_L1, "-key"_L1, "apikey"_L1,
    };
    for (QLatin1StringView word : exact) {
        if (name.compare(word, Qt::CaseInsensitive) == 0)
            return true;
    }
    for (QLatin1StringView suffix : suffixes) {
        if (name.endsWith(suffix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString redact(const QString& text)
{
    const unsigned found = marks(text);
    if (found == 0)
        return text;
    QString out = (found & pairMark) ? redactPairs(text) : text;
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
