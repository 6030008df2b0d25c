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
