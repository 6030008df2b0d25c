// The extension archive's unpacking: whatever the bytes, nothing is made
// outside the destination, and inside it only folders and regular files.
#include "FuzzSupport.h"
#include "TavikApp/Services/Bridge/ExtensionArchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {
QTemporaryDir* work = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    work = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString root = work->path() + QStringLiteral("/run");
    QDir(root).removeRecursively();
    QDir().mkpath(root + QStringLiteral("/inside"));
    const QString archive = root + QStringLiteral("/archive.zip");
    QFile file(archive);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();

    const QString destination = root + QStringLiteral("/inside/unpacked");
    try {
        ExtensionArchive::unzipArchive(archive, destination);
    } catch (const DescribedError&) {
    }
    FUZZ_CHECK(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
               == QStringList({QStringLiteral("archive.zip"), QStringLiteral("inside")}));
    FUZZ_CHECK(QDir(root + QStringLiteral("/inside")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
               == QStringList({QStringLiteral("unpacked")}));
    qint64 total = 0;
    QDirIterator it(destination, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        FUZZ_CHECK(!info.isSymLink());
        FUZZ_CHECK(info.isDir() || info.isFile());
        if (info.isFile())
            total += info.size();
    }
    FUZZ_CHECK(total <= ExtensionArchive::maxUnpackedBytes + 64 * 1024);
    return 0;
}
