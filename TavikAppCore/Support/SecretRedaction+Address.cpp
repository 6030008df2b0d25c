// The address rule: a page's address and title lose their credentials
// alone (SecretRedaction.h).
#include "SecretRedaction.h"
#include "SecretRedactionScan.h"

#include <optional>
#include <span>

using namespace Qt::StringLiterals;

namespace SecretRedaction {

using namespace Scan;

namespace {

// What an address's parameter of a name says of its value.
enum class AddressName {
    plain,
    credential, // a credential by itself: a token, a password, a signature, a session's identifier
    ambiguous,  // "key", "sortKey", "session", "sid", "auth": a credential only in a credential's form
    code,       // "code": an OAuth answer's beside "state", else only in a credential's form
};

// Whether `name` is one of `words` or ends in one of `ends`.
bool among(QLatin1StringView name, std::span<const QLatin1StringView> words, std::span<const QLatin1StringView> ends)
{
    for (QLatin1StringView word : words) {
        if (name == word)
            return true;
    }
    for (QLatin1StringView end : ends) {
        if (name.endsWith(end))
            return true;
    }
    return false;
}

AddressName addressName(QStringView name)
{
    // Lower case without '_' and '-', so "api_key", "apiKey" and "X-Api-Key"
    // end alike; a long name by its end.
    char folded[64];
    qsizetype size = 0;
    for (qsizetype k = std::max<qsizetype>(0, name.size() - 64); k < name.size(); ++k) {
        const char16_t c = name[k].unicode();
        if (c == u'_' || c == u'-')
            continue;
        folded[size++] = c < 128 ? char(c >= u'A' && c <= u'Z' ? c | 0x20 : c) : '?';
    }
    const QLatin1StringView f(folded, size);
    static constexpr QLatin1StringView credentials[] = {"pw"_L1, "pwd"_L1, "otp"_L1, "sig"_L1};
    static constexpr QLatin1StringView credentialEnds[] = {
        "token"_L1,     "secret"_L1,   "password"_L1,   "passwd"_L1,        "passphrase"_L1, "signature"_L1,
        "assertion"_L1, "cookie"_L1,   "apikey"_L1,     "privatekey"_L1,    "secretkey"_L1,  "sessionid"_L1,
        "sessid"_L1,    "authcode"_L1, "devicecode"_L1, "authorization"_L1,
    };
    static constexpr QLatin1StringView ambiguous[] = {"sid"_L1, "auth"_L1};
    static constexpr QLatin1StringView ambiguousEnds[] = {"key"_L1, "session"_L1};
    if (among(f, credentials, credentialEnds))
        return AddressName::credential;
    if (f == "code"_L1 || f == "usercode"_L1)
        return AddressName::code;
    if (among(f, ambiguous, ambiguousEnds))
        return AddressName::ambiguous;
    return AddressName::plain;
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
            // A fragment of parameters ("#access_token=…"), or a route with a query of its own.
            const Delimiter route = findDelimiter(m_t, hash.after(), end, level, u'?');
            parameters(route ? route.after() : hash.after(), end, level);
        }
    }

    // Replaces the values the parameters found call for.
    void finish()
    {
        for (const Parameter& p : m_parameters) {
            const QStringView value = m_t.sliced(p.begin, p.end - p.begin);
            const bool credential = p.kind == AddressName::credential || (p.kind == AddressName::code && m_oauthAnswer)
                || hasCredentialForm(value);
            if (credential)
                m_edits.replace(p.begin, p.end);
        }
    }

private:
    struct Parameter
    {
        AddressName kind;
        qsizetype begin;
        qsizetype end;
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
        if (kind != AddressName::plain)
            m_parameters.push_back({kind, equals.after(), end});
        nested(equals.after(), end, level);
    }

    // A value that is an address itself ("continue=https%3A%2F%2F…%3Fcode%3D…"),
    // written as its own address's part or encoded once more.
    void nested(qsizetype begin, qsizetype end, int level)
    {
        if (m_depth >= maxDepth || !mayHoldParameters(m_t.sliced(begin, end - begin), u'%'))
            return;
        const auto holdsAddress = [&](int at) {
            for (char16_t c : {u'?', u'#', u'@', u';'}) {
                if (findDelimiter(m_t, begin, end, at, c))
                    return true;
            }
            return false;
        };
        const int inner = holdsAddress(level) ? level : level < maxDepth && holdsAddress(level + 1) ? level + 1 : -1;
        if (inner < 0)
            return;
        ++m_depth;
        address(begin, end, inner);
        --m_depth;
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
    for (qsizetype word = 0; word < t.size();) {
        while (word < t.size() && isSpace(t[word].unicode()))
            ++word;
        qsizetype end = word;
        while (end < t.size() && !isSpace(t[end].unicode()))
            ++end;
        if (end > word && mayHoldParameters(t.sliced(word, end - word))) {
            AddressScan scan(t, edits);
            scan.address(word, end, 0);
            scan.finish();
        }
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
