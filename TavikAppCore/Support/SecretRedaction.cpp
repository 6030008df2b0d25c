#include "SecretRedaction.h"
#include "CredentialNames.h"
#include "SecretRedactionScan.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <vector>

using namespace Qt::StringLiterals;

namespace SecretRedaction {

using namespace Scan;

namespace {

// Names that carry a secret as a parameter or a member ("key=…", "code": …)
// but are common words in prose ("status code: 500", "the key is missing").
bool isPlainlySecret(QStringView name)
{
    static constexpr QLatin1StringView words[] = {"key"_L1, "code"_L1, "sig"_L1, "auth"_L1, "session"_L1};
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

// The end of the quoted text that opens at `open`, escapes and all; one
// left open runs to the end of its line.
qsizetype quotedEnd(QStringView t, qsizetype open)
{
    const qsizetype n = t.size();
    const QChar quote = t[open];
    qsizetype j = open + 1;
    while (j < n && t[j] != quote && t[j] != u'\n') {
        if (t[j] == u'\\' && j + 1 < n)
            ++j;
        ++j;
    }
    return std::min(j, n);
}

// Past an authorization scheme word and its blanks at `i` ("Bearer x"), or `i`.
// A scheme word that ends its line stays too: its credential is on the next.
qsizetype afterScheme(QStringView t, qsizetype i)
{
    static constexpr QLatin1StringView schemes[] = {"bearer"_L1, "basic"_L1, "digest"_L1, "token"_L1};
    const qsizetype n = t.size();
    for (QLatin1StringView scheme : schemes) {
        const qsizetype after = i + scheme.size();
        if (after < n && (isBlank(t[after].unicode()) || t[after] == u'\r' || t[after] == u'\n')
            && t.sliced(i, scheme.size()).compare(scheme, Qt::CaseInsensitive) == 0) {
            i = after;
            while (i < n && isBlank(t[i].unicode()))
                ++i;
            break;
        }
    }
    return i;
}

// A JSON array's elements from its '[' at `open`, each redacted; gives
// where the scan goes on. Nested arrays and objects are left to the scan.
qsizetype redactArray(QStringView t, qsizetype open, Edits& edits)
{
    const qsizetype n = t.size();
    qsizetype i = open + 1;
    while (i < n) {
        while (i < n && isSpace(t[i].unicode()))
            ++i;
        if (i >= n || t[i] == u']' || t[i] == u'[' || t[i] == u'{')
            return i;
        qsizetype j = i;
        if (t[i] == u'"' || t[i] == u'\'') {
            j = quotedEnd(t, i);
            edits.replace(i + 1, j);
            j = std::min(j + 1, n);
        } else {
            while (j < n && t[j] != u',' && t[j] != u']' && !isSpace(t[j].unicode()))
                ++j;
            edits.replace(i, j);
        }
        while (j < n && isSpace(t[j].unicode()))
            ++j;
        if (j >= n || t[j] != u',')
            return j;
        i = j + 1;
    }
    return i;
}

// Redacts the value that starts at `start` (after a separator) and gives
// where the scan goes on. With `schemed` an authorization scheme word
// before it stays ("authorization=Bearer REDACTED").
qsizetype redactValue(QStringView t, qsizetype start, ValueKind kind, Edits& edits, bool schemed = false)
{
    const qsizetype n = t.size();
    qsizetype i = start;
    if (kind == ValueKind::member) {
        while (i < n && isSpace(t[i].unicode()))
            ++i;
        if (i < n && t[i] == u'{')
            return i; // an object: its members are searched themselves
        if (i < n && t[i] == u'[')
            return redactArray(t, i, edits);
    } else if (kind == ValueKind::prose) {
        while (i < n && isBlank(t[i].unicode()))
            ++i;
    }
    if (i < n && (t[i] == u'"' || t[i] == u'\'')) {
        const qsizetype j = quotedEnd(t, i);
        edits.replace(i + 1, j);
        return j;
    }
    if (schemed)
        i = afterScheme(t, i);
    qsizetype j = i;
    while (j < n && !endsValue(kind, t[j].unicode()))
        ++j;
    if (j == i)
        return start;
    edits.replace(i, j);
    return j;
}

qsizetype lineEnd(QStringView t, qsizetype i)
{
    while (i < t.size() && t[i] != u'\r' && t[i] != u'\n')
        ++i;
    return i;
}

// Where the line after the line break at `i` starts.
qsizetype nextLine(QStringView t, qsizetype i)
{
    if (i < t.size() && t[i] == u'\r')
        ++i;
    return i < t.size() && t[i] == u'\n' ? i + 1 : i;
}

// The value of a name that ends its line, at the line break `i`: on the
// next line when that line is folded onto it (begun by a blank) or is one
// word of its own. Where it starts, or -1.
qsizetype valueOnNextLine(QStringView t, qsizetype i)
{
    if (i >= t.size())
        return -1;
    const qsizetype next = nextLine(t, i);
    const qsizetype end = lineEnd(t, next);
    const QStringView line = t.sliced(next, end - next);
    const bool folded = next < t.size() && isBlank(t[next].unicode());
    if (!folded && (line.isEmpty() || line.contains(u' ') || line.contains(u'\t') || line.contains(u':')))
        return -1;
    qsizetype v = next;
    while (v < end && isBlank(t[v].unicode()))
        ++v;
    return v;
}

// A credential header's value to the end of the line and of the lines
// folded onto it; a scheme word stays ("Authorization: Basic REDACTED").
// A value left empty on the header's line (after the name or a scheme
// word) is on the next (valueOnNextLine).
qsizetype redactHeaderValue(QStringView t, qsizetype start, Edits& edits)
{
    const qsizetype n = t.size();
    const auto blanksFrom = [&](qsizetype i) {
        while (i < n && isBlank(t[i].unicode()))
            ++i;
        return i;
    };
    qsizetype i = blanksFrom(start);
    const qsizetype scheme = afterScheme(t, i);
    i = blanksFrom(scheme);
    qsizetype j = lineEnd(t, i);
    if (const qsizetype next = j == i ? valueOnNextLine(t, j) : -1; next >= 0) {
        i = next;
        if (scheme == blanksFrom(start))
            i = blanksFrom(afterScheme(t, i));
        j = lineEnd(t, i);
    }
    for (qsizetype next = nextLine(t, j); j < n && next < n && isBlank(t[next].unicode()); next = nextLine(t, j))
        j = lineEnd(t, next);
    edits.replace(i, j);
    return std::max(j, start);
}

// Where a prose value after a name's separator at `start` begins: past
// blanks, and for "password:" ending its line, on the next (valueOnNextLine).
qsizetype proseValueStart(QStringView t, qsizetype start, char16_t separator)
{
    qsizetype i = start;
    while (i < t.size() && isBlank(t[i].unicode()))
        ++i;
    if (separator == u':' && i < t.size() && (t[i] == u'\r' || t[i] == u'\n')) {
        if (const qsizetype next = valueOnNextLine(t, i); next >= 0)
            return next;
    }
    return i;
}

bool isHangul(char16_t c)
{
    return c >= 0xAC00 && c <= 0xD7A3;
}

// The length of the escape at `i` of a character among `hexes` ("%3D", or
// "%253D" and deeper for text encoded again), 0 when there is none.
qsizetype escapeOf(QStringView t, qsizetype i, std::initializer_list<QLatin1StringView> hexes)
{
    if (i >= t.size() || t[i] != u'%')
        return 0;
    qsizetype k = i + 1;
    while (k + 1 < t.size() && t[k] == u'2' && t[k + 1] == u'5')
        k += 2;
    for (QLatin1StringView hex : hexes) {
        if (k + 2 <= t.size() && t.sliced(k, 2).compare(hex, Qt::CaseInsensitive) == 0)
            return k + 2 - i;
    }
    return 0;
}

// Where the name before `end` begins: name characters and percent escapes,
// at most a few hundred back (a long encoded address before it is not);
// brackets too when it ends in one ("user[password]").
qsizetype nameStart(QStringView t, qsizetype end)
{
    const qsizetype limit = std::max<qsizetype>(0, end - 256);
    const bool bracketed = end > 0 && t[end - 1] == u']';
    qsizetype begin = end;
    while (begin > limit
           && (isNameChar(t[begin - 1].unicode()) || t[begin - 1] == u'%'
               || (bracketed && (t[begin - 1] == u'[' || t[begin - 1] == u']'))))
        --begin;
    return begin;
}

// A value after an encoded '=' ("code%3DX%26y%3D1"): up to what ends a
// plain one, or an encoded '&', '#', ';', blank or quote.
qsizetype redactEncodedValue(QStringView t, qsizetype start, Edits& edits)
{
    qsizetype j = start;
    while (j < t.size() && !endsValue(ValueKind::parameter, t[j].unicode())
           && escapeOf(t, j, {"26"_L1, "23"_L1, "3B"_L1, "20"_L1, "22"_L1, "27"_L1}) == 0)
        ++j;
    edits.replace(start, j);
    return std::max(j, start + 1);
}

// The value of the attribute `value` in the tag around `p`, if `p` is in one.
void redactTagValue(QStringView t, qsizetype p, Edits& edits)
{
    qsizetype open = p;
    while (open > 0 && t[open - 1] != u'<' && t[open - 1] != u'>' && p - open < 2000)
        --open;
    if (open == 0 || t[open - 1] != u'<')
        return;
    const qsizetype close = t.indexOf(u'>', p);
    if (close < 0 || close - p > 2000)
        return;
    const QStringView tag = t.sliced(open, close - open);
    for (qsizetype at = tag.indexOf("value"_L1, 0, Qt::CaseInsensitive); at > 0;
         at = tag.indexOf("value"_L1, at + 5, Qt::CaseInsensitive)) {
        qsizetype eq = at + 5;
        while (eq < tag.size() && isBlank(tag[eq].unicode()))
            ++eq;
        if (!isSpace(tag[at - 1].unicode()) || eq >= tag.size() || tag[eq] != u'=')
            continue;
        qsizetype v = eq + 1;
        while (v < tag.size() && isBlank(tag[v].unicode()))
            ++v;
        if (v < tag.size() && (tag[v] == u'"' || tag[v] == u'\'')) {
            edits.replace(open + v + 1, open + quotedEnd(tag, v));
        } else {
            qsizetype e = v;
            while (e < tag.size() && !isSpace(tag[e].unicode()) && tag[e] != u'/')
                ++e;
            edits.replace(open + v, open + e);
        }
    }
}

// A multipart part's content, when the line after `from` ends a part's head
// (the head's last lines, then a blank line): to the next boundary.
void redactPartContent(QStringView t, qsizetype from, Edits& edits)
{
    qsizetype line = t.indexOf(u'\n', from);
    for (int lines = 0; line >= 0 && lines < 8; ++lines) {
        const qsizetype next = line + 1;
        const qsizetype blank = next < t.size() && t[next] == u'\r' ? next + 1 : next;
        if (blank < t.size() && t[blank] == u'\n') {
            const qsizetype content = blank + 1;
            qsizetype end = t.indexOf("\n--"_L1, content);
            if (end < 0)
                end = t.size();
            else if (end > content && t[end - 1] == u'\r')
                --end;
            edits.replace(content, end);
            return;
        }
        const qsizetype after = t.indexOf(u'\n', next);
        if (after < 0 || after - next > 500)
            return;
        line = after;
    }
}

// name="<secret name>" (a form field: an HTML input or a multipart part),
// or type="password": the field's value. `open` is the value's quote.
qsizetype redactField(QStringView t, const QString& attribute, qsizetype open, Edits& edits)
{
    const qsizetype close = quotedEnd(t, open);
    const QStringView value = t.sliced(open + 1, close - open - 1);
    const bool secret = attribute.compare("type"_L1, Qt::CaseInsensitive) == 0
        ? value.compare("password"_L1, Qt::CaseInsensitive) == 0
        : isSecretParameter(value) || isCredentialHeader(value);
    if (secret) {
        redactTagValue(t, open, edits);
        const qsizetype line = t.lastIndexOf(u'\n', open) + 1;
        if (attribute.compare("name"_L1, Qt::CaseInsensitive) == 0
            && t.sliced(line, open - line).contains("form-data"_L1, Qt::CaseInsensitive))
            redactPartContent(t, close, edits);
    }
    return close;
}

// At a '=' or ':' at `p`: the name before it, and its value when the name
// says it is a secret. Gives where the scan goes on.
qsizetype redactPair(QStringView t, qsizetype p, Edits& edits)
{
    const char16_t separator = t[p].unicode();
    // "name" => value, as Ruby and PHP write a hash.
    const qsizetype valueStart = separator == u'=' && p + 1 < t.size() && t[p + 1] == u'>' ? p + 2 : p + 1;
    qsizetype end = p;
    while (end > 0 && isBlank(t[end - 1].unicode()))
        --end;
    const bool spaced = end != p || valueStart != p + 1;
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
        return std::max(p + 1, redactValue(t, valueStart, ValueKind::member, edits));
    }

    const qsizetype begin = nameStart(t, end);
    if (begin == end) {
        // A name in Hangul, in prose ("비밀번호: …").
        qsizetype hangul = end;
        while (hangul > 0 && end - hangul < 100 && isHangul(t[hangul - 1].unicode()))
            --hangul;
        if (hangul == end || !isPlainlySecret(t.sliced(hangul, end - hangul)))
            return p + 1;
        return std::max(p + 1, redactValue(t, proseValueStart(t, valueStart, separator), ValueKind::prose, edits));
    }
    const QStringView written = t.sliced(begin, end - begin);
    if (separator == u':' && isCredentialHeader(written))
        return std::max(p + 1, redactHeaderValue(t, p + 1, edits));
    const QString name = decodedTail(written);
    if (name.isEmpty())
        return p + 1;
    if (separator == u'=' && !spaced) {
        const bool quoted = p + 1 < t.size() && (t[p + 1] == u'"' || t[p + 1] == u'\'');
        if (quoted
            && (name.compare("name"_L1, Qt::CaseInsensitive) == 0 || name.compare("type"_L1, Qt::CaseInsensitive) == 0))
            return std::max(p + 1, redactField(t, name, p + 1, edits));
        if (!isSecretParameter(name))
            return p + 1;
        const bool schemed = isCredentialHeader(name) || name.compare("auth"_L1, Qt::CaseInsensitive) == 0;
        return std::max(p + 1, redactValue(t, p + 1, ValueKind::parameter, edits, schemed));
    }
    if (!isPlainlySecret(name))
        return p + 1;
    return std::max(
        p + 1,
        redactValue(t, proseValueStart(t, valueStart, separator), ValueKind::prose, edits, isCredentialHeader(name)));
}

// At an encoded '=' at `p` of `length` ("%3D", "%253D"): the same for a
// parameter of an address inside another parameter's value.
qsizetype redactEncodedPair(QStringView t, qsizetype p, qsizetype length, Edits& edits)
{
    const qsizetype begin = nameStart(t, p);
    if (begin == p || !isSecretParameter(decodedTail(t.sliced(begin, p - begin))))
        return p + length;
    return redactEncodedValue(t, p + length, edits);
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

// A command line's option at `p`, a '-' that starts a word: "--password X"
// (a name that is plainly a secret, its value the next word) and curl's
// "-u user:X" or "--user user:X".
qsizetype redactOption(QStringView t, qsizetype p, Edits& edits)
{
    const qsizetype n = t.size();
    const bool twoDashes = p + 1 < n && t[p + 1] == u'-';
    const qsizetype begin = p + (twoDashes ? 2 : 1);
    qsizetype end = begin;
    while (end < n && isNameChar(t[end].unicode()))
        ++end;
    if (end == begin || end >= n || !isBlank(t[end].unicode()))
        return p + 1;
    const QStringView name = t.sliced(begin, end - begin);
    qsizetype value = end;
    while (value < n && isBlank(t[value].unicode()))
        ++value;
    if (value >= n || t[value] == u'-')
        return end;
    if (twoDashes ? name == "user"_L1 : name == "u"_L1) {
        const bool quoted = t[value] == u'"' || t[value] == u'\'';
        qsizetype wordEnd = quoted ? quotedEnd(t, value) : value;
        while (!quoted && wordEnd < n && !isSpace(t[wordEnd].unicode()))
            ++wordEnd;
        const qsizetype from = value + (quoted ? 1 : 0);
        const qsizetype colon = t.sliced(from, wordEnd - from).indexOf(u':');
        // "user:password", not an address ("-u http://…").
        if (colon <= 0 || from + colon + 1 >= wordEnd || t[from + colon + 1] == u'/')
            return value;
        edits.replace(from + colon + 1, wordEnd);
        return wordEnd;
    }
    if (!twoDashes || !isPlainlySecret(name))
        return end;
    return std::max(end, redactValue(t, value, ValueKind::prose, edits));
}

// Parameters, members, credential headers, prose pairs and options, in one pass.
QString redactPairs(const QString& text)
{
    const QStringView t(text);
    Edits edits(text);
    qsizetype i = 0;
    while (i < t.size()) {
        const char16_t c = t[i].unicode();
        if (c == u'=' || c == u':')
            i = redactPair(t, i, edits);
        else if (c == u'-' && (i == 0 || isSpace(t[i - 1].unicode())))
            i = redactOption(t, i, edits);
        else if (const qsizetype length = c == u'%' ? escapeOf(t, i, {"3D"_L1}) : 0)
            i = redactEncodedPair(t, i, length, edits);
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
