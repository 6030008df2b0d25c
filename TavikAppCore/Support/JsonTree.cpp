#include "JsonTree.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace Json {

static_assert(sizeof(Tree::Node) == 32, "a node per value: keep it small");

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// QString::fromUtf8 drops one byte-order mark at the start of its input;
// inside a JSON string it is text.
void appendUtf8(QString& out, QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        out += QChar(0xFEFF);
    out += QString::fromUtf8(bytes);
}

// Decodes the bytes of a string (already validated by the parser).
QString decode(QByteArrayView raw)
{
    QString out;
    out.reserve(raw.size());
    qsizetype plainStart = 0;
    qsizetype i = 0;
    while (i < raw.size()) {
        if (raw[i] != '\\') {
            ++i;
            continue;
        }
        appendUtf8(out, raw.sliced(plainStart, i - plainStart));
        const char e = raw[i + 1];
        i += 2;
        switch (e) {
        case '"': out += u'"'; break;
        case '\\': out += u'\\'; break;
        case '/': out += u'/'; break;
        case 'b': out += u'\b'; break;
        case 'f': out += u'\f'; break;
        case 'n': out += u'\n'; break;
        case 'r': out += u'\r'; break;
        case 't': out += u'\t'; break;
        case 'u': {
            char16_t unit = 0;
            for (int k = 0; k < 4; ++k)
                unit = char16_t(unit * 16 + hexValue(raw[i + k]));
            i += 4;
            out += QChar(unit);
            break;
        }
        default: break;
        }
        plainStart = i;
    }
    appendUtf8(out, raw.sliced(plainStart));
    return out;
}

// Whether the bytes of a key (validated by the parser) decode to `key`,
// without building the decoded text.
bool decodesTo(QByteArrayView raw, QLatin1StringView key)
{
    qsizetype i = 0;
    for (const char expected : key) {
        if (i >= raw.size())
            return false;
        const auto b = static_cast<unsigned char>(raw[i]);
        char32_t c = b;
        if (b == '\\') {
            const char e = raw[i + 1];
            i += 2;
            switch (e) {
            case 'b': c = u'\b'; break;
            case 'f': c = u'\f'; break;
            case 'n': c = u'\n'; break;
            case 'r': c = u'\r'; break;
            case 't': c = u'\t'; break;
            case 'u':
                c = 0;
                for (int k = 0; k < 4; ++k)
                    c = c * 16 + char32_t(hexValue(raw[i + k]));
                i += 4; // a surrogate escape is beyond Latin-1 and fails below
                break;
            default: c = char32_t(e); break; // " \ /
            }
        } else if (b < 0x80) {
            ++i;
        } else if ((b & 0xE0) == 0xC0) {
            c = char32_t(b & 0x1F) << 6 | (static_cast<unsigned char>(raw[i + 1]) & 0x3F);
            i += 2;
        } else {
            return false; // three bytes and more: beyond Latin-1
        }
        if (c != static_cast<unsigned char>(expected))
            return false;
    }
    return i == raw.size();
}

} // namespace

class TreeParser
{
public:
    TreeParser(Tree& tree, QString* error)
        : m_tree(tree)
        , m_text(tree.m_bytes)
        , m_error(error)
    {
    }

    bool run()
    {
        if (!m_text.isValidUtf8())
            return fail("invalid UTF-8");
        skipSpace();
        if (parseValue(0) < 0)
            return false;
        skipSpace();
        if (m_pos != m_text.size())
            return fail("text after the value");
        return true;
    }

private:
    bool fail(const char* what)
    {
        if (m_error && m_error->isEmpty())
            *m_error = QStringLiteral("not JSON: %1 at byte %2").arg(QLatin1StringView(what)).arg(m_pos);
        return false;
    }

    void skipSpace()
    {
        while (m_pos < m_text.size() && isSpace(m_text[m_pos]))
            ++m_pos;
    }

    bool literal(const char* word)
    {
        const qsizetype n = qsizetype(std::strlen(word));
        if (m_text.size() - m_pos < n || std::memcmp(m_text.data() + m_pos, word, size_t(n)) != 0)
            return fail("unexpected character");
        m_pos += n;
        return true;
    }

    // Scans a string starting at its opening quote; gives the bytes inside the quotes.
    // `plain`: no escapes and nothing beyond ASCII, so the bytes are the text.
    bool scanString(quint32& start, quint32& length, bool& escaped, bool& plain)
    {
        ++m_pos; // the opening quote
        start = quint32(m_pos);
        escaped = false;
        unsigned char bits = 0; // every byte or-ed: the high bit tells of non-ASCII
        while (true) {
            if (m_pos >= m_text.size())
                return fail("unterminated string");
            const char c = m_text[m_pos];
            if (c == '"')
                break;
            if (static_cast<unsigned char>(c) < 0x20)
                return fail("control character in a string");
            if (c != '\\') {
                bits |= static_cast<unsigned char>(c);
                ++m_pos;
                continue;
            }
            escaped = true;
            if (m_pos + 1 >= m_text.size())
                return fail("unterminated string");
            const char e = m_text[m_pos + 1];
            if (e == 'u') {
                const int unit = hexUnit(m_pos + 2);
                if (unit < 0)
                    return fail("bad \\u escape");
                m_pos += 6;
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    const int low = m_pos + 1 < m_text.size() && m_text[m_pos] == '\\' && m_text[m_pos + 1] == 'u'
                        ? hexUnit(m_pos + 2)
                        : -1;
                    if (low < 0xDC00 || low > 0xDFFF)
                        return fail("unpaired surrogate escape");
                    m_pos += 6;
                } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    return fail("unpaired surrogate escape");
                }
                continue;
            }
            if (!std::strchr("\"\\/bfnrt", e) || e == '\0')
                return fail("bad escape");
            m_pos += 2;
        }
        length = quint32(m_pos - start);
        plain = !escaped && bits < 0x80;
        ++m_pos; // the closing quote
        return true;
    }

    int hexUnit(qsizetype at) const
    {
        if (at + 4 > m_text.size())
            return -1;
        int unit = 0;
        for (int k = 0; k < 4; ++k) {
            const int h = hexValue(m_text[at + k]);
            if (h < 0)
                return -1;
            unit = unit * 16 + h;
        }
        return unit;
    }

    bool scanNumber(Tree::Node& node)
    {
        const qsizetype begin = m_pos;
        if (m_text[m_pos] == '-')
            ++m_pos;
        auto digits = [&] {
            const qsizetype from = m_pos;
            while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9')
                ++m_pos;
            return m_pos - from;
        };
        const qsizetype intStart = m_pos;
        const qsizetype intDigits = digits();
        if (intDigits == 0)
            return fail("bad number");
        if (intDigits > 1 && m_text[intStart] == '0')
            return fail("leading zero in a number");
        bool integral = true;
        if (m_pos < m_text.size() && m_text[m_pos] == '.') {
            ++m_pos;
            if (digits() == 0)
                return fail("bad number");
            integral = false;
        }
        if (m_pos < m_text.size() && (m_text[m_pos] == 'e' || m_text[m_pos] == 'E')) {
            ++m_pos;
            if (m_pos < m_text.size() && (m_text[m_pos] == '+' || m_text[m_pos] == '-'))
                ++m_pos;
            if (digits() == 0)
                return fail("bad number");
            integral = false;
        }
        const char* first = m_text.data() + begin;
        const char* last = m_text.data() + m_pos;
        node.kind = Tree::Kind::Number;
        if (integral) {
            const auto [ptr, ec] = std::from_chars(first, last, node.integer);
            if (ec == std::errc() && ptr == last) {
                node.isInteger = true;
                return true;
            }
        }
        const auto [ptr, ec] = std::from_chars(first, last, node.number);
        // Beyond what a double holds, as QJsonDocument refuses it too.
        if (ec == std::errc::result_out_of_range)
            return fail("number out of range");
        if (ec != std::errc() || ptr != last)
            return fail("bad number");
        return true;
    }

    // Appends the value at m_pos; gives its node index or -1.
    qint32 parseValue(int depth)
    {
        if (m_pos >= m_text.size()) {
            fail("missing value");
            return -1;
        }
        const qint32 index = qint32(m_tree.m_nodes.size());
        m_tree.m_nodes.append(Tree::Node());
        const char c = m_text[m_pos];
        bool ok = true;
        switch (c) {
        case '{':
            ok = parseContainer(index, depth, true);
            break;
        case '[':
            ok = parseContainer(index, depth, false);
            break;
        case '"': {
            Tree::Node n;
            n.kind = Tree::Kind::String;
            n.text = {};
            bool escaped = false;
            bool plain = false;
            ok = scanString(n.text.start, n.text.length, escaped, plain);
            n.escaped = escaped;
            m_tree.m_nodes[index] = n;
            break;
        }
        case 't':
        case 'f':
            ok = literal(c == 't' ? "true" : "false");
            m_tree.m_nodes[index].kind = Tree::Kind::Bool;
            m_tree.m_nodes[index].boolean = c == 't';
            break;
        case 'n':
            ok = literal("null");
            break;
        default:
            if (c == '-' || (c >= '0' && c <= '9')) {
                Tree::Node n;
                ok = scanNumber(n);
                m_tree.m_nodes[index] = n;
            } else {
                ok = fail("unexpected character");
            }
        }
        return ok ? index : -1;
    }

    bool parseContainer(qint32 index, int depth, bool isObject)
    {
        if (depth >= Tree::kMaxDepth)
            return fail("nested too deep");
        const char close = isObject ? '}' : ']';
        m_tree.m_nodes[index].kind = isObject ? Tree::Kind::Object : Tree::Kind::Array;
        ++m_pos;
        skipSpace();
        if (m_pos < m_text.size() && m_text[m_pos] == close) {
            ++m_pos;
            return true;
        }
        qint32 previous = -1;
        qint32 count = 0;
        while (true) {
            quint32 keyStart = 0, keyLength = 0;
            bool keyEscaped = false;
            bool keyPlain = false;
            if (isObject) {
                if (m_pos >= m_text.size() || m_text[m_pos] != '"')
                    return fail("expected a key");
                if (!scanString(keyStart, keyLength, keyEscaped, keyPlain))
                    return false;
                skipSpace();
                if (m_pos >= m_text.size() || m_text[m_pos] != ':')
                    return fail("expected ':'");
                ++m_pos;
                skipSpace();
            }
            const qint32 child = parseValue(depth + 1);
            if (child < 0)
                return false;
            Tree::Node& c = m_tree.m_nodes[child];
            c.keyStart = keyStart;
            c.keyLength = keyLength;
            c.keyPlain = keyPlain;
            if (previous < 0)
                m_tree.m_nodes[index].firstChild = child;
            else
                m_tree.m_nodes[previous].next = child;
            previous = child;
            ++count;
            skipSpace();
            if (m_pos >= m_text.size())
                return fail(isObject ? "unterminated object" : "unterminated array");
            if (m_text[m_pos] == ',') {
                ++m_pos;
                skipSpace();
                continue;
            }
            if (m_text[m_pos] != close)
                return fail("expected ',' or the end of the container");
            ++m_pos;
            m_tree.m_nodes[index].childCount = count;
            return true;
        }
    }

    Tree& m_tree;
    QByteArrayView m_text;
    QString* m_error;
    qsizetype m_pos = 0;
};

std::optional<Tree> Tree::parse(QByteArrayView utf8, QString* error)
{
    if (utf8.size() >= std::numeric_limits<qint32>::max()) {
        if (error)
            *error = QStringLiteral("not JSON: too large");
        return std::nullopt;
    }
    std::optional<Tree> tree;
    tree.emplace(Unparsed{}, utf8);
    TreeParser parser(*tree, error);
    if (!parser.run())
        return std::nullopt;
    return tree;
}

qint32 Tree::find(qint32 object, QLatin1StringView key) const
{
    qint32 found = -1;
    for (qint32 i = m_nodes[object].firstChild; i >= 0; i = m_nodes[i].next) {
        const Node& n = m_nodes[i];
        if (n.keyPlain) {
            if (n.keyLength == quint32(key.size())
                && std::memcmp(m_bytes.data() + n.keyStart, key.data(), size_t(key.size())) == 0)
                found = i;
        } else if (decodesTo(m_bytes.sliced(n.keyStart, n.keyLength), key)) {
            found = i;
        }
    }
    return found;
}

QString Tree::string(qint32 index) const
{
    const Node& n = m_nodes[index];
    const QByteArrayView raw = m_bytes.sliced(n.text.start, n.text.length);
    if (n.escaped)
        return decode(raw);
    QString out;
    appendUtf8(out, raw);
    return out;
}

QString Tree::key(qint32 index) const
{
    const Node& n = m_nodes[index];
    const QByteArrayView raw = m_bytes.sliced(n.keyStart, n.keyLength);
    return n.keyPlain ? QString::fromLatin1(raw) : decode(raw);
}

} // namespace Json
