#pragma once

#include <QByteArrayView>
#include <QString>
#include <QVarLengthArray>
#include <optional>

namespace Json {

// A compact, read-only parse of one JSON text (a line of the browser bridge),
// much cheaper than QJsonDocument: nodes point into the caller's bytes, and
// strings become QStrings only when a reader asks for them.
//
// Strict JSON: valid UTF-8, no raw control characters or unpaired surrogate
// escapes in strings, the number grammar of RFC 8259 (and no number beyond
// a double), one value and nothing
// after it but white space, nesting at most kMaxDepth deep. A repeated key
// keeps its last value, as QJsonObject does.
class Tree
{
public:
    static constexpr int kMaxDepth = 128;

    enum class Kind : quint8 { Null, Bool, Number, String, Array, Object };

    // The bytes inside a string's quotes.
    struct Span
    {
        quint32 start, length;
    };

    // 32 bytes: a long answer has a node per value, and a node array past
    // glibc's largest mmap threshold (32 MiB) is new memory on every parse.
    struct Node
    {
        qint32 next = -1;       // next member or element of the parent
        qint32 firstChild = -1; // arrays and objects
        qint32 childCount = 0;
        quint32 keyStart = 0, keyLength = 0; // members: the key's bytes inside the quotes
        Kind kind = Kind::Null;
        bool boolean : 1 = false;
        bool isInteger : 1 = false; // a number written without fraction or exponent that fits 64 bits
        bool escaped : 1 = false;   // the string holds escapes
        bool keyPlain : 1 = false;  // the key has no escapes and is ASCII: its bytes are its text
        union {
            qint64 integer = 0; // numbers with isInteger
            double number;      // other numbers
            Span text;          // strings
        };

        double toDouble() const
        {
            if (kind != Kind::Number)
                return 0;
            return isInteger ? double(integer) : number;
        }
    };

    // The bytes must outlive the tree.
    static std::optional<Tree> parse(QByteArrayView utf8, QString* error = nullptr);

    const Node& node(qint32 index) const { return m_nodes[index]; }
    static constexpr qint32 root() { return 0; }

    // The member of object `object` whose decoded key is `key` (the last one
    // if repeated), or -1.
    qint32 find(qint32 object, QLatin1StringView key) const;
    QString string(qint32 index) const;
    QString key(qint32 index) const;

private:
    struct Unparsed
    {
    };

public:
    // Only parse() can name Unparsed; it builds the tree in place, since
    // moving the node array would copy its preallocated storage.
    Tree(Unparsed, QByteArrayView bytes)
        : m_bytes(bytes)
    {
    }

private:

    QByteArrayView m_bytes;
    QVarLengthArray<Node, 48> m_nodes;

    friend class TreeParser;
};

} // namespace Json
