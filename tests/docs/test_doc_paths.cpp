#include "TestConfig.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QDir checkout(QStringLiteral(TAVIK_CHECKOUT_DIR));

// A path of the checkout as the docs write it: from the root, or from
// TavikApp or TavikAppCore ("State/AppState.h", "UI/Components").
const QRegularExpression pathPattern(
    uR"((?<![A-Za-z0-9_./$~-])((?:TavikApp|TavikAppCore|NativeHost|chrome_extension|tests|bench|fuzz|scripts|docs)"
    uR"(|cmake|Models|Services|State|UI|Utils|App|Support)/[A-Za-z0-9_+.*<>/-]*))"_s);

bool exists(const QString& path)
{
    for (const QString& root : {QString(), u"TavikApp/"_s, u"TavikAppCore/"_s}) {
        // Tests, benchmarks and programs are often named without their source's suffix.
        for (const QString& suffix : {QString(), u".h"_s, u".cpp"_s}) {
            if (QFileInfo::exists(checkout.filePath(root + path + suffix)))
                return true;
        }
    }
    return false;
}

QStringList documents()
{
    QStringList out{u"README.md"_s};
    QDirIterator it(checkout.filePath(u"docs"_s), {u"*.md"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(checkout.relativeFilePath(it.next()));
    out.sort();
    return out;
}

} // namespace

// The guide and the subsystem pages are read by newcomers: every file or
// folder they name must be there.
class TestDocPaths : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyNamedPathExists_data();
    void everyNamedPathExists();
};

void TestDocPaths::everyNamedPathExists_data()
{
    QTest::addColumn<QString>("document");
    const QStringList docs = documents();
    QVERIFY(docs.contains(u"docs/architecture.md"_s));
    for (const QString& doc : docs)
        QTest::newRow(qPrintable(doc)) << doc;
}

void TestDocPaths::everyNamedPathExists()
{
    QFETCH(QString, document);
    QFile file(checkout.filePath(document));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(document));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    QStringList missing;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        auto matches = pathPattern.globalMatch(lines[i]);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            QString path = match.captured(1);
            // Sentence punctuation after a path; patterns such as "tests/<area>/test_*.cpp"
            // and "test_workspace_{gmail,calendar}".
            while (path.endsWith(u'.') || path.endsWith(u'-'))
                path.chop(1);
            if (path.contains(u'*') || path.contains(u'<') || lines[i].mid(match.capturedEnd(1), 1) == u"{"_s)
                continue;
            if (!exists(path))
                missing.append(u"%1:%2: %3"_s.arg(document).arg(i + 1).arg(path));
        }
    }
    QVERIFY2(missing.isEmpty(), qPrintable(u"\n"_s + missing.join(u'\n')));
}

QTEST_GUILESS_MAIN(TestDocPaths)
#include "test_doc_paths.moc"
