// The log rule's scan of name/value forms (SecretRedaction.cpp runs it with
// its patterns): parameters, members, credential headers, prose pairs such
// as "password: x" or "비밀번호 = x", and command-line options.
#include "SecretRedaction.h"
#include "SecretRedactionScan.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace SecretRedaction {

using namespace Scan;

namespace {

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

} // namespace

namespace Scan {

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

// "is" as a word at `p`, between blanks.
bool isWordIs(QStringView t, qsizetype p)
{
    return p > 0 && p + 2 < t.size() && (t[p + 1].unicode() | 0x20) == u's' && isBlank(t[p - 1].unicode())
        && isBlank(t[p + 2].unicode());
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

} // namespace Scan

} // namespace SecretRedaction
