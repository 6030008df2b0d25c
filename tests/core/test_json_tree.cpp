#include "TestConfig.h"
#include "TavikAppCore/Models/BrowserEvent.h"
#include "TavikAppCore/Support/Json.h"
#include "TavikAppCore/Support/JsonTree.h"

#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;

class TestJsonTree : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void grammar_data();
    void grammar();
    void strings();
    void byteOrderMarks_data();
    void byteOrderMarks();
    void keyLookup_data();
    void keyLookup();
    void valuesAgreeWithQt_data();
    void valuesAgreeWithQt();
    void numbers();
    void repeatedKeyKeepsLast();
    void depthLimit();
    void readerAgreesWithQtObjects();
    void decoderAgreesWithQtParse();
};

void TestJsonTree::grammar_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::newRow("object") << QByteArray(R"({"a":1})") << true;
    QTest::newRow("white space") << QByteArray(" \t\r\n{ \"a\" : [ 1 , true , null ] }\n") << true;
    QTest::newRow("empty containers") << QByteArray(R"({"a":{},"b":[]})") << true;
    QTest::newRow("scalar root") << QByteArray("12") << true;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("trailing comma") << QByteArray(R"({"a":1,})") << false;
    QTest::newRow("array trailing comma") << QByteArray(R"([1,])") << false;
    QTest::newRow("text after value") << QByteArray(R"({"a":1} x)") << false;
    QTest::newRow("two values") << QByteArray(R"({} {})") << false;
    QTest::newRow("unquoted key") << QByteArray(R"({a:1})") << false;
    QTest::newRow("single quotes") << QByteArray(R"({'a':1})") << false;
    QTest::newRow("missing colon") << QByteArray(R"({"a" 1})") << false;
    QTest::newRow("unterminated object") << QByteArray(R"({"a":1)") << false;
    QTest::newRow("unterminated string") << QByteArray(R"({"a":"x)") << false;
    QTest::newRow("bad literal") << QByteArray(R"({"a":tru})") << false;
    QTest::newRow("capital literal") << QByteArray(R"({"a":True})") << false;
    QTest::newRow("raw newline in string") << QByteArray("{\"a\":\"x\ny\"}") << false;
    QTest::newRow("invalid UTF-8") << QByteArray("{\"a\":\"\xff\xfe\"}") << false;
    QTest::newRow("overlong UTF-8") << QByteArray("{\"a\":\"\xc0\xaf\"}") << false;
    QTest::newRow("bad escape") << QByteArray(R"({"a":"\x41"})") << false;
    QTest::newRow("short unicode escape") << QByteArray(R"({"a":"\u41"})") << false;
    QTest::newRow("lone high surrogate") << QByteArray(R"({"a":"\ud83d"})") << false;
    QTest::newRow("lone low surrogate") << QByteArray(R"({"a":"\ude00"})") << false;
    QTest::newRow("leading zero") << QByteArray(R"({"a":012})") << false;
    QTest::newRow("bare minus") << QByteArray(R"({"a":-})") << false;
    QTest::newRow("dot without digits") << QByteArray(R"({"a":1.})") << false;
    QTest::newRow("leading dot") << QByteArray(R"({"a":.5})") << false;
    QTest::newRow("exponent without digits") << QByteArray(R"({"a":1e})") << false;
    QTest::newRow("plus sign") << QByteArray(R"({"a":+1})") << false;
    QTest::newRow("NaN") << QByteArray(R"({"a":NaN})") << false;
    QTest::newRow("beyond double") << QByteArray(R"({"a":1e400})") << false;
}

void TestJsonTree::grammar()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QString error;
    const auto tree = Json::Tree::parse(text, &error);
    QCOMPARE(tree.has_value(), ok);
    QCOMPARE(error.isEmpty(), ok);
}

void TestJsonTree::strings()
{
    const QByteArray text = R"({"plain":"한국어 text","esc":"a\"b\\c\/d\b\f\n\r\t","u":"\u00e9\uD83D\uDE00\u0041","k\u0065y":"v"})";
    const auto tree = Json::Tree::parse(text);
    QVERIFY(tree);
    Json::Reader r(Json::Object(&*tree, Json::Tree::root()));
    QCOMPARE(r.string("plain"_L1), u"한국어 text"_s);
    QCOMPARE(r.string("esc"_L1), u"a\"b\\c/d\b\f\n\r\t"_s);
    QCOMPARE(r.string("u"_L1), u"é\U0001F600A"_s);
    QCOMPARE(r.string("key"_L1), u"v"_s); // an escaped key matches its decoded text
    QVERIFY(r.ok());
}

// U+FEFF inside a string is text. QString::fromUtf8 drops it at the start of
// its input; Qt's own parser does so too for a string that opens with one,
// but not after an escape. The hex row is an input on which the two differed.
void TestJsonTree::byteOrderMarks_data()
{
    QTest::addColumn<QByteArray>("text"); // one member or element
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("after an escape") << QByteArray::fromHex("5b225c6eefbbbf225d") << QString() << u"\n\uFEFF"_s;
    QTest::newRow("opening a string") << QByteArray("[\"\xEF\xBB\xBF" "a\"]") << QString() << u"\uFEFFa"_s;
    QTest::newRow("two") << QByteArray("[\"\xEF\xBB\xBF\xEF\xBB\xBF\"]") << QString() << u"\uFEFF\uFEFF"_s;
    QTest::newRow("opening a key") << QByteArray("{\"\xEF\xBB\xBF" "k\":\"\\t\xEF\xBB\xBF\"}") << u"\uFEFFk"_s
                                   << u"\t\uFEFF"_s;
    QTest::newRow("escaped") << QByteArray(R"(["\ufeffa"])") << QString() << u"\uFEFFa"_s;
}

void TestJsonTree::byteOrderMarks()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, key);
    QFETCH(QString, value);
    const auto tree = Json::Tree::parse(text);
    QVERIFY(tree);
    const qint32 member = tree->node(Json::Tree::root()).firstChild;
    if (!key.isNull())
        QCOMPARE(tree->key(member), key);
    QCOMPARE(tree->string(member), value);
}

// A key is found by its decoded text, however it was written.
void TestJsonTree::keyLookup_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("key"); // Latin-1
    QTest::addColumn<int>("found");   // the value found, -1 for none
    QTest::newRow("escaped") << QByteArray(R"({"\u00e9":1})") << u"\u00e9"_s << 1;
    QTest::newRow("literal beyond ASCII") << QByteArray("{\"\xC3\xA9\":1}") << u"\u00e9"_s << 1;
    QTest::newRow("UTF-8 bytes are not Latin-1 text") << QByteArray("{\"\xC3\xA9\":1}") << u"\u00c3\u00a9"_s << -1;
    QTest::newRow("escaped quote and backslash") << QByteArray(R"({"a\"\\b":1})") << u"a\"\\b"_s << 1;
    QTest::newRow("escape is not a prefix") << QByteArray(R"({"\u0061b":1})") << u"a"_s << -1;
    QTest::newRow("longer key") << QByteArray(R"({"\u0061":1})") << u"ab"_s << -1;
    QTest::newRow("beyond Latin-1") << QByteArray(R"({"\u0100":1,"\ud83d\ude00":2})") << u"\u00ff"_s << -1;
    QTest::newRow("last of two spellings") << QByteArray(R"({"\u00e9":1,"\u00c9":2,")" "\xC3\xA9" R"(":3})")
                                           << u"\u00e9"_s << 3;
}

void TestJsonTree::keyLookup()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, key);
    QFETCH(int, found);
    const auto tree = Json::Tree::parse(text);
    QVERIFY(tree);
    const QByteArray latin1 = key.toLatin1();
    const qint32 i = tree->find(Json::Tree::root(), QLatin1StringView(latin1));
    QCOMPARE(i < 0 ? -1 : int(tree->node(i).integer), found);
}

// QJsonObject's == tells an integer from a double of the same value, and
// QJsonDocument keeps every integral number inside 64 bits as an integer.
void TestJsonTree::valuesAgreeWithQt_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("fuzz: integral beyond 2^53 with a fraction")
        << QByteArray(R"({"tye":3333333333333333333.33333333333333333333333333333332,"windowId":3})");
    QTest::newRow("exponent") << QByteArray(R"({"a":1e18,"b":-0.0,"c":9.3e18,"d":0.5})");
    QTest::newRow("beyond 64 bits") << QByteArray(R"({"a":9223372036854775808,"b":-9223372036854775808})");
    QTest::newRow("nested") << QByteArray(R"({"a":[{"b":4611686018427387904.0}]})");
}

void TestJsonTree::valuesAgreeWithQt()
{
    QFETCH(QByteArray, text);
    const auto tree = Json::Tree::parse(text);
    QVERIFY(tree);
    QCOMPARE(Json::Object(&*tree, Json::Tree::root()).toQJsonObject(), QJsonDocument::fromJson(text).object());
}

void TestJsonTree::numbers()
{
    const QByteArray text = R"({"i":-9223372036854775808,"big":9223372036854775808,"f":12.5,"e":1e3,"z":-0})";
    const auto tree = Json::Tree::parse(text);
    QVERIFY(tree);
    Json::Reader r(Json::Object(&*tree, Json::Tree::root()));
    QCOMPARE(r.int64("i"_L1), std::numeric_limits<qint64>::min());
    QCOMPARE(r.int64("e"_L1), 1000); // integral, as QJsonValue reads it
    QCOMPARE(r.number("f"_L1), 12.5);
    QCOMPARE(r.int64("z"_L1), 0);
    QVERIFY(r.ok());
    // An integer is kept as one and read as a double when asked for one.
    Json::Reader doubles(Json::Object(&*tree, Json::Tree::root()));
    QCOMPARE(doubles.number("i"_L1), -9223372036854775808.0);
    QCOMPARE(doubles.number("z"_L1), 0.0);
    QVERIFY(doubles.ok());
    Json::Reader beyond(Json::Object(&*tree, Json::Tree::root()));
    beyond.int64("big"_L1);
    QVERIFY(!beyond.ok());
    Json::Reader fraction(Json::Object(&*tree, Json::Tree::root()));
    fraction.int64("f"_L1);
    QVERIFY(!fraction.ok());
}

void TestJsonTree::repeatedKeyKeepsLast()
{
    const QByteArray text = R"({"a":"first","a":"last"})";
    const auto tree = Json::Tree::parse(text);
    QVERIFY(tree);
    Json::Reader r(Json::Object(&*tree, Json::Tree::root()));
    QCOMPARE(r.string("a"_L1), QJsonDocument::fromJson(text).object().value("a"_L1).toString());

    // Members out of order, a repeat spelled with an escape.
    const QByteArray mixed = R"({"b":1,"a":[2],"b":{"c":3},"\u0061":4})";
    const auto mixedTree = Json::Tree::parse(mixed);
    QVERIFY(mixedTree);
    QCOMPARE(Json::Object(&*mixedTree, Json::Tree::root()).toQJsonObject(), QJsonDocument::fromJson(mixed).object());
}

void TestJsonTree::depthLimit()
{
    const int depth = Json::Tree::kMaxDepth;
    QVERIFY(Json::Tree::parse(QByteArray(depth, '[') + QByteArray(depth, ']')));
    QVERIFY(!Json::Tree::parse(QByteArray(depth + 1, '[') + QByteArray(depth + 1, ']')));
    // A line of nothing but brackets must not exhaust the stack.
    QVERIFY(!Json::Tree::parse(QByteArray(1 << 20, '[')));
}

void TestJsonTree::readerAgreesWithQtObjects()
{
    const QByteArray text = R"({"s":"x","n":null,"l":["a","b"],"bad":["a",1],"o":{"k":true},"arr":[{"x":1},{"x":2}]})";
    const auto tree = Json::Tree::parse(text);
    QVERIFY(tree);
    const QJsonObject qt = QJsonDocument::fromJson(text).object();
    for (const Json::Object& object : {Json::Object(&*tree, Json::Tree::root()), Json::Object(qt)}) {
        Json::Reader r(object);
        QCOMPARE(r.optString("n"_L1), std::nullopt);
        QCOMPARE(r.stringList("l"_L1), (QStringList{u"a"_s, u"b"_s}));
        QCOMPARE(r.object("o"_L1), QJsonDocument::fromJson(R"({"k":true})").object());
        QCOMPARE(r.array("arr"_L1).size(), 2);
        QVERIFY(r.ok());
        r.stringList("bad"_L1);
        QVERIFY(!r.ok());
        QCOMPARE(object.toQJsonObject(), qt);
    }
}

// The bridge decodes lines through the tree; for every line that Qt's parser
// also reads as an object, both roads must give the same event or both refuse.
void TestJsonTree::decoderAgreesWithQtParse()
{
    QList<QByteArray> lines;
    QFile file(QStringLiteral(TAVIK_TEST_DATA_DIR "/events/decode_cases.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    while (!file.atEnd()) {
        const QByteArray raw = file.readLine().trimmed();
        const qsizetype at = raw.lastIndexOf(" | ");
        if (!raw.isEmpty() && !raw.startsWith('#') && at > 0)
            lines.append(raw.mid(at + 3));
    }
    QVERIFY(lines.size() > 20);

    QRandomGenerator rng(7);
    const QByteArray alphabet = "{}[]\":,0123456789.eE-+ tfnul\\abcZT";
    const qsizetype seeds = lines.size();
    for (int m = 0; m < 20000; ++m) {
        QByteArray line = lines[rng.bounded(int(seeds))];
        const int edits = 1 + rng.bounded(3);
        for (int e = 0; e < edits && !line.isEmpty(); ++e) {
            const int pos = rng.bounded(int(line.size()));
            switch (rng.bounded(3)) {
            case 0: line[pos] = alphabet[rng.bounded(int(alphabet.size()))]; break;
            case 1: line.remove(pos, 1); break;
            default: line.insert(pos, alphabet[rng.bounded(int(alphabet.size()))]); break;
            }
        }
        lines.append(line);
    }

    int compared = 0;
    for (const QByteArray& line : lines) {
        QJsonParseError qtError;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &qtError);
        const bool qtObject = qtError.error == QJsonParseError::NoError && doc.isObject();
        const auto tree = Json::Tree::parse(line);
        const bool treeObject = tree && tree->node(Json::Tree::root()).kind == Json::Tree::Kind::Object;
        // The tree is never laxer than Qt; it is stricter where Qt bends the
        // grammar (Qt reads ".12" as a number, for one).
        if (treeObject)
            QVERIFY2(qtObject, line.constData());
        if (!treeObject) {
            QVERIFY2(!BrowserEvent::fromJsonLine(line), line.constData());
            continue;
        }
        const auto viaQt = BrowserEvent::fromJson(doc.object());
        const auto viaTree = BrowserEvent::fromJsonLine(line);
        QVERIFY2(viaQt.has_value() == viaTree.has_value(), line.constData());
        if (viaQt)
            QCOMPARE(viaTree->toJson(), viaQt->toJson());
        ++compared;
    }
    QVERIFY(compared > 1000);
}

QTEST_GUILESS_MAIN(TestJsonTree)
#include "test_json_tree.moc"
