#include "OfficeDocMonitorService.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <plist/plist.h>

#include <cstdlib>
#include <limits>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Property-list dates count from 2001-01-01 00:00:00 UTC.
const QDateTime kReferenceDate(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

struct PlistDeleter
{
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<std::remove_pointer_t<plist_t>, PlistDeleter>;

QString preferencesPath(const QString& bundleId)
{
    return QDir::homePath() + "/Library/Containers/"_L1 + bundleId + "/Data/Library/Preferences/"_L1 + bundleId
        + ".securebookmarks.plist"_L1;
}

PlistPtr readPlist(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray data = file.readAll();
    if (data.isEmpty() || quint64(data.size()) > std::numeric_limits<uint32_t>::max())
        return nullptr;
    plist_t root = nullptr;
    plist_from_memory(data.constData(), uint32_t(data.size()), &root);
    return PlistPtr(root);
}

std::optional<QDateTime> lastUsed(plist_t value)
{
    if (!value || plist_get_node_type(value) != PLIST_DICT)
        return std::nullopt;
    const plist_t date = plist_dict_get_item(value, "kLastUsedDateKey");
    if (!date || plist_get_node_type(date) != PLIST_DATE)
        return std::nullopt;
    int32_t sec = 0;
    int32_t usec = 0;
    plist_get_date_val(date, &sec, &usec);
    return kReferenceDate.addMSecs(qint64(sec) * 1000 + usec / 1000);
}

// A "file://" key that reads as a URL gives its decoded path; any other key
// is a path already.
QString pathOfKey(const QString& key)
{
    if (key.startsWith("file://"_L1)) {
        const QUrl url(key, QUrl::StrictMode);
        if (url.isValid())
            return url.path(QUrl::FullyDecoded);
    }
    return key;
}

QString lastPathComponent(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    if (path == "/"_L1)
        return path;
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QList<OfficeDocEntry> entriesOf(const QString& bundleId, const QString& kind)
{
    QList<OfficeDocEntry> entries;
    const PlistPtr root = readPlist(preferencesPath(bundleId));
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT)
        return entries;

    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(root.get(), &iter);
    if (!iter)
        return entries;
    for (;;) {
        char* rawKey = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(root.get(), iter, &rawKey, &value);
        const std::unique_ptr<char, decltype(&std::free)> keyHolder(rawKey, &std::free);
        if (!value)
            break;
        const auto used = lastUsed(value);
        if (!rawKey || !used)
            continue;
        const QString path = pathOfKey(QString::fromUtf8(rawKey));
        entries.append({path, lastPathComponent(path), kind, *used, false});
    }
    std::free(iter);
    return entries;
}

} // namespace

namespace OfficeDocMonitorService {

QList<OfficeDocEntry> scanTodayDocs(const QDateTime& since, const QMap<QString, QString>& runningApps,
                                    const std::optional<QString>& frontmostBundleID)
{
    QList<OfficeDocEntry> result;
    for (auto app = runningApps.cbegin(); app != runningApps.cend(); ++app) {
        QList<OfficeDocEntry> entries = entriesOf(app.key(), app.value());
        entries.removeIf([&](const OfficeDocEntry& e) { return e.lastUsed < since; });
        if (entries.isEmpty())
            continue;

        const OfficeDocEntry* latest = &entries.first();
        for (const OfficeDocEntry& e : entries) {
            if (e.lastUsed > latest->lastUsed)
                latest = &e;
        }
        const QString latestPath = latest->path;
        if (frontmostBundleID && *frontmostBundleID == app.key()) {
            for (OfficeDocEntry& e : entries)
                e.isEditProxy = e.path == latestPath;
        }
        result.append(entries);
    }
    return result;
}

} // namespace OfficeDocMonitorService
