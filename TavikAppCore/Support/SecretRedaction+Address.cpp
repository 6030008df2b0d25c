// The address rule: a page's address and title lose their credentials
// alone (SecretRedaction.h).
#include "SecretRedaction.h"
#include "CredentialNames.h"
#include "SecretRedactionScan.h"

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace SecretRedaction {

using namespace Scan;

namespace {

// What an address's parameter of a name says of its value.
enum class AddressName {
    plain,
    credential, // a credential by itself (CredentialNames.h)
    flagged,    // a longer name ending in one ("show_password"): a credential unless a flag
    ambiguous,  // "key", "sortKey", "session", "sid", "auth": a credential only in a credential's form
    code,       // "code": an OAuth answer's beside "state", else only in a credential's form
};

AddressName addressName(QStringView name)
{
    char buffer[64];
    const QLatin1StringView f(buffer, CredentialNames::fold(name, buffer));
    switch (CredentialNames::match(f)) {
    case CredentialNames::Match::word: return AddressName::credential;
    case CredentialNames::Match::ending: return AddressName::flagged;
    case CredentialNames::Match::none: break;
    }
    if (f == "code"_L1 || f == "usercode"_L1)
        return AddressName::code;
    if (f == "sid"_L1 || f == "auth"_L1 || f.endsWith("key"_L1) || f.endsWith("session"_L1))
        return AddressName::ambiguous;
    return AddressName::plain;
}

// A switch's value, as a page's form sends a checkbox ("show_password=false").
bool isFlag(QStringView value)
{
    static constexpr QLatin1StringView flags[] = {"true"_L1, "false"_L1, "yes"_L1, "no"_L1,
                                                  "on"_L1,   "off"_L1,   "0"_L1,   "1"_L1};
    return std::any_of(std::begin(flags), std::end(flags),
                       [&](QLatin1StringView flag) { return value.compare(flag, Qt::CaseInsensitive) == 0; });
}

// A value written as keys and tokens are: at least 16 characters of a
// token's alphabet (an escape counts as one), letters and digits mixed.
// "DEV", "date", "SUMMER10" and "PROJ-142" are not.
bool hasCredentialForm(QStringView value)
{
    qsizetype length = 0;
    bool letter = false;
    bool digit = false;
    for (qsizetype k = 0; k < value.size(); ++k, ++length) {
        const char16_t c = value[k].unicode();
        if (c == u'%' && k + 2 < value.size() && isHexDigit(value[k + 1].unicode())
            && isHexDigit(value[k + 2].unicode())) {
            k += 2;
            continue;
        }
        if (c >= u'0' && c <= u'9')
            digit = true;
        else if (isAsciiAlnum(c))
            letter = true;
        else if (c != u'_' && c != u'-' && c != u'.' && c != u'~' && c != u'+' && c != u'/' && c != u'=')
            return false;
    }
    return length >= 16 && letter && digit;
}

// The length of the character `c` written at `i` at an encoding level:
// itself at level 0, its escape at level 1 ("%3F"), that escape encoded
// again at level 2 ("%253F"); 0 when it is not there.
qsizetype delimiterAt(QStringView t, qsizetype i, int level, char16_t c)
{
    if (level == 0)
        return t[i] == c ? 1 : 0;
    if (t[i] != u'%')
        return 0;
    qsizetype k = i + 1;
    for (int round = 1; round < level; ++round, k += 2) {
        if (k + 1 >= t.size() || t[k] != u'2' || t[k + 1] != u'5')
            return 0;
    }
    static constexpr char hex[] = "0123456789ABCDEF";
    const auto upper = [](char16_t d) { return d >= u'a' && d <= u'f' ? char16_t(d - 0x20) : d; };
    if (k + 1 >= t.size() || upper(t[k].unicode()) != char16_t(hex[c >> 4])
        || upper(t[k + 1].unicode()) != char16_t(hex[c & 15]))
        return 0;
    return k + 2 - i;
}

struct Delimiter
{
    qsizetype at = -1;
    qsizetype length = 0;

    qsizetype after() const { return at + length; }
    explicit operator bool() const { return at >= 0; }
};

// The first `c` at `level` from `from` to `to`.
Delimiter findDelimiter(QStringView t, qsizetype from, qsizetype to, int level, char16_t c)
{
    const QStringView range = t.first(to);
    const char16_t lead = level == 0 ? c : u'%';
    for (qsizetype i = range.indexOf(QChar(lead), from); i >= 0; i = range.indexOf(QChar(lead), i + 1)) {
        if (const qsizetype length = delimiterAt(range, i, level, c))
            return {i, length};
    }
    return {};
}

bool isSchemeName(QStringView name)
{
    if (name.isEmpty() || !isAsciiAlnum(name[0].unicode()) || (name[0] >= u'0' && name[0] <= u'9'))
        return false;
    return std::all_of(name.begin(), name.end(),
                       [](QChar c) { return isAsciiAlnum(c.unicode()) || c == u'+' || c == u'.' || c == u'-'; });
}

// Whether the text may hold an address's parameter or user info (or
// `escape`, the start of an encoded one).
bool mayHoldParameters(QStringView t, char16_t escape = u'?')
{
    for (QChar c : t) {
        if (c == u'?' || c == u'#' || c == u';' || c == u'@' || c == escape)
            return true;
    }
    return false;
}

// One address, or several in a title: what its parameters' names and
// values show is decided once the whole address is read ("code" before
// "state" in an OAuth answer).
class AddressScan
{
public:
    AddressScan(QStringView t, Edits& edits) : m_t(t), m_edits(edits) {}

    // The address from `begin` to `end`, its delimiters written at `level`.
    void address(qsizetype begin, qsizetype end, int level)
    {
        const Delimiter hash = findDelimiter(m_t, begin, end, level, u'#');
        const qsizetype before = hash ? hash.at : end;
        qsizetype pathStart = begin;
        const Delimiter colon = findDelimiter(m_t, begin, before, level, u':');
        if (colon && isSchemeName(m_t.sliced(begin, colon.at - begin)) && colon.after() < before
            && delimiterAt(m_t, colon.after(), level, u'/') == colon.length && colon.after() + colon.length < before
            && delimiterAt(m_t, colon.after() + colon.length, level, u'/') == colon.length) {
            pathStart = authority(colon.after() + 2 * colon.length, before, level);
        }
        const Delimiter query = findDelimiter(m_t, pathStart, before, level, u'?');
        const qsizetype pathEnd = query ? query.at : before;
        // Path parameters, ";jsessionid=…".
        for (Delimiter semicolon = findDelimiter(m_t, pathStart, pathEnd, level, u';'); semicolon;) {
            const Delimiter next = findDelimiter(m_t, semicolon.after(), pathEnd, level, u';');
            const qsizetype itemEnd = next ? next.at : pathEnd;
            const Delimiter slash = findDelimiter(m_t, semicolon.after(), itemEnd, level, u'/');
            parameter(semicolon.after(), slash ? slash.at : itemEnd, level);
            semicolon = next;
        }
        if (query)
            parameters(query.after(), before, level);
        if (hash) {
            // A fragment of parameters ("#access_token=…&state=/inbox?folder=1"), or a
            // route with a query of its own ("#/cb?code=…"); a value found twice is one span.
            parameters(hash.after(), end, level);
            if (const Delimiter route = findDelimiter(m_t, hash.after(), end, level, u'?'))
                parameters(route.after(), end, level);
        }
    }

    // Replaces the values the parameters found call for.
    void finish()
    {
        for (const Parameter& p : m_parameters) {
            const QStringView value = m_t.sliced(p.begin, p.end - p.begin);
            if (p.kind == AddressName::credential || (p.kind == AddressName::flagged && !isFlag(value))
                || (p.kind == AddressName::code && m_oauthAnswer)) {
                m_edits.replace(p.begin, p.end);
                continue;
            }
            // A blank ends a key (in a title, words follow it); a value that is an
            // address is read as one, and what its own credentials leave is none.
            const qsizetype word =
                std::find_if(value.begin(), value.end(), [](QChar c) { return isSpace(c.unicode()); }) - value.begin();
            if (!p.address && hasCredentialForm(value.first(word)))
                m_edits.replace(p.begin, p.begin + word);
        }
    }

private:
    struct Parameter
    {
        AddressName kind;
        qsizetype begin;
        qsizetype end;
        bool address; // the value is an address, whose own credentials go
    };

    // user:password@host from `begin`: the password to the authority's last
    // '@' (it may hold one itself). Gives where the path begins.
    qsizetype authority(qsizetype begin, qsizetype before, int level)
    {
        qsizetype end = before;
        for (char16_t c : {u'/', u'?'}) {
            if (const Delimiter d = findDelimiter(m_t, begin, end, level, c))
                end = d.at;
        }
        Delimiter at;
        for (Delimiter d = findDelimiter(m_t, begin, end, level, u'@'); d;
             d = findDelimiter(m_t, d.after(), end, level, u'@'))
            at = d;
        if (at) {
            if (const Delimiter colon = findDelimiter(m_t, begin, at.at, level, u':'))
                m_edits.replace(colon.after(), at.at);
        }
        return end;
    }

    void parameters(qsizetype begin, qsizetype end, int level)
    {
        for (qsizetype item = begin; item < end;) {
            const Delimiter amp = findDelimiter(m_t, item, end, level, u'&');
            const qsizetype itemEnd = amp ? amp.at : end;
            parameter(item, itemEnd, level);
            item = amp ? amp.after() : end;
        }
    }

    void parameter(qsizetype begin, qsizetype end, int level)
    {
        const Delimiter equals = findDelimiter(m_t, begin, end, level, u'=');
        if (!equals || equals.at == begin)
            return;
        const QStringView written = m_t.sliced(begin, equals.at - begin);
        QString decoded;
        QStringView name = written;
        if (written.contains(u'%') || written.endsWith(u']')) {
            decoded = decodedTail(written);
            name = decoded;
        } else {
            qsizetype tail = name.size();
            while (tail > 0 && isNameChar(name[tail - 1].unicode()))
                --tail;
            name = name.sliced(tail);
        }
        if (name.compare("state"_L1, Qt::CaseInsensitive) == 0)
            m_oauthAnswer = true;
        const AddressName kind = addressName(name);
        const qsizetype at = qsizetype(m_parameters.size());
        if (kind != AddressName::plain)
            m_parameters.push_back({kind, equals.after(), end, false});
        if (nested(equals.after(), end, level) && kind != AddressName::plain)
            m_parameters[at].address = true;
    }

    // A value that is an address itself ("continue=https%3A%2F%2F…%3Fcode%3D…"),
    // written as its own address's part or encoded more often. Whether it is.
    bool nested(qsizetype begin, qsizetype end, int level)
    {
        if (m_depth >= maxDepth || !mayHoldParameters(m_t.sliced(begin, end - begin), u'%'))
            return false;
        const auto holdsAddress = [&](int at) {
            for (char16_t c : {u'?', u'#', u'@', u';'}) {
                if (findDelimiter(m_t, begin, end, at, c))
                    return true;
            }
            return false;
        };
        // The value may be encoded more often than the text around it.
        int inner = level;
        while (inner <= maxDepth && !holdsAddress(inner))
            ++inner;
        if (inner > maxDepth)
            return false;
        ++m_depth;
        address(begin, end, inner);
        --m_depth;
        return true;
    }

    static constexpr int maxDepth = 4;
    QStringView m_t;
    Edits& m_edits;
    std::vector<Parameter> m_parameters;
    bool m_oauthAnswer = false;
    int m_depth = 0;
};


} // namespace

QString redactAddress(const QString& address)
{
    if (!mayHoldParameters(address))
        return address;
    Edits edits(address);
    AddressScan scan(address, edits);
    scan.address(0, address.size(), 0);
    scan.finish();
    return edits.result();
}

QString redactTitle(const QString& title)
{
    if (!mayHoldParameters(title))
        return title;
    Edits edits(title);
    const QStringView t(title);
    const auto scan = [&](qsizetype begin, qsizetype end) {
        AddressScan address(t, edits);
        address.address(begin, end, 0);
        address.finish();
    };
    qsizetype first = 0;
    while (first < t.size() && isSpace(t[first].unicode()))
        ++first;
    // A title that begins as an address ("a.example/search?…", "https://…")
    // may be an untitled page's, its address shown decoded: a blank in it
    // ("?q=my report&token=…") parts no parameter, so the rest of the title
    // is read as the address. The '/' is before the first '?' or '#', where
    // no value that goes can take it, so a second pass reads it alike.
    const QStringView rest = t.sliced(first);
    const auto until = [](QStringView text, auto stop) {
        return text.first(std::find_if(text.begin(), text.end(), stop) - text.begin());
    };
    const QStringView path = until(until(rest, [](QChar c) { return isSpace(c.unicode()); }),
                                   [](QChar c) { return c == u'?' || c == u'#'; });
    if (path.contains(u'/') && (rest.contains(u'?') || rest.contains(u'#'))) {
        scan(first, t.size());
        return edits.result();
    }
    for (qsizetype word = first; word < t.size();) {
        while (word < t.size() && isSpace(t[word].unicode()))
            ++word;
        qsizetype end = word;
        while (end < t.size() && !isSpace(t[end].unicode()))
            ++end;
        if (end > word && mayHoldParameters(t.sliced(word, end - word)))
            scan(word, end);
        word = end;
    }
    return edits.result();
}

std::optional<QString> redactTitle(const std::optional<QString>& title)
{
    return title ? std::optional(redactTitle(*title)) : std::nullopt;
}

std::optional<QString> redactAddress(const std::optional<QString>& address)
{
    return address ? std::optional(redactAddress(*address)) : std::nullopt;
}

} // namespace SecretRedaction
