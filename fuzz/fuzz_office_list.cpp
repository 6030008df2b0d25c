// OfficeDocMonitorService over one recent-document list: whatever the file
// holds, the process goes on, and the entries keep the scan's rules.
#include "FuzzSupport.h"
#include "TavikAppCore/Services/OfficeDocMonitorService.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <plist/plist.h>

namespace {

const QString kBundle = QStringLiteral("com.microsoft.Word");
QString listPath;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    const QString folder = home.path() + QStringLiteral("/Library/Containers/") + kBundle
        + QStringLiteral("/Data/Library/Preferences");
    QDir().mkpath(folder);
    listPath = folder + u'/' + kBundle + QStringLiteral(".securebookmarks.plist");
    QLoggingCategory::setFilterRules(QStringLiteral("tavik.office.warning=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QFile file(listPath);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();

    const QDateTime since(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    const QList<OfficeDocEntry> entries
        = OfficeDocMonitorService::scanTodayDocs(since, {{kBundle, QStringLiteral("word")}}, kBundle);

    // Every entry whose path is the latest one is marked (two keys may name one path).
    const OfficeDocEntry* latest = nullptr;
    for (const OfficeDocEntry& e : entries) {
        FUZZ_CHECK(e.kind == QStringLiteral("word") && e.lastUsed >= since);
        if (!latest || e.lastUsed > latest->lastUsed)
            latest = &e;
    }
    for (const OfficeDocEntry& e : entries)
        FUZZ_CHECK(e.isEditProxy == (e.path == latest->path));
    if (!entries.isEmpty()) {
        // One entry at most per key of the top-level dictionary (its size needs no key).
        plist_t root = nullptr;
        plist_from_memory(reinterpret_cast<const char*>(data), uint32_t(size), &root);
        FUZZ_CHECK(root && entries.size() <= qsizetype(plist_dict_get_size(root)));
        plist_free(root);
    }
    return 0;
}
