#pragma once

// What the log rule (SecretRedaction.cpp, its scan of pairs in +Pairs.cpp)
// and the address rule (SecretRedaction+Address.cpp) share: the characters
// they scan by, the spans they replace, and how a parameter's written name
// reads.
#include <QString>
#include <QStringView>
#include <QLatin1StringView>
#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

namespace SecretRedaction::Scan {

inline const QString marker = QStringLiteral("REDACTED");

inline bool isAsciiAlnum(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

inline bool isNameChar(char16_t c)
{
    return isAsciiAlnum(c) || c == u'_' || c == u'.' || c == u'-';
}

inline bool isHexDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || ((c | 0x20) >= u'a' && (c | 0x20) <= u'f');
}

inline bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

inline bool isSpace(char16_t c)
{
    return isBlank(c) || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}

// The spans to become the marker, over the text they were found in; a form
// may name a span before one already taken (an input's value before its
// name), so they are sorted and merged at the end.
class Edits
{
public:
    explicit Edits(const QString& text) : m_text(text) {}

    void replace(qsizetype begin, qsizetype end)
    {
        const QStringView span = QStringView(m_text).sliced(begin, end - begin);
        if (span.isEmpty() || span == marker)
            return;
        m_spans.emplace_back(begin, end);
    }

    QString result()
    {
        if (m_spans.empty())
            return m_text;
        std::sort(m_spans.begin(), m_spans.end());
        QString out;
        out.reserve(m_text.size());
        qsizetype copied = 0;
        for (const auto& [begin, end] : m_spans) {
            if (end <= copied)
                continue;
            if (begin >= copied) {
                out += QStringView(m_text).sliced(copied, begin - copied);
                out += marker;
            }
            copied = end;
        }
        out += QStringView(m_text).sliced(copied);
        return out;
    }

private:
    const QString& m_text;
    std::vector<std::pair<qsizetype, qsizetype>> m_spans;
};

// The name that ends a run of name characters and escapes: the escapes
// decoded (as often as the text was encoded), then what follows the last
// character that cannot be in a name ("cb%3Fcode" is "code"); of a nested
// form field, its last key ("user%5Bpassword%5D" is "password").
QString decodedTail(QStringView written);

// The log rule's scan of name/value forms (SecretRedaction+Pairs.cpp), and
// what its patterns use of it.
QString redactPairs(const QString& text);
bool isPlainlySecret(QStringView name);
bool isCredentialHeader(QStringView name);
qsizetype escapeOf(QStringView t, qsizetype i, std::initializer_list<QLatin1StringView> hexes);
bool isWordIs(QStringView t, qsizetype p);

} // namespace SecretRedaction::Scan
