#include "OfficeDocMonitorService.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QUrl>

#include <plist/plist.h>

#include <cstdlib>
#include <limits>
#include <memory>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcOffice, "tavik.office", QtInfoMsg)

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

// libplist 2.2 aborts the process (an assertion in plist_get_key_val) when a
// dictionary key it hands out holds a NUL, which only a binary list can
// carry. This reads the keys of the top-level dictionary straight from the
// binary form, as libplist would find them, before libplist parses it.
// Whatever it cannot follow counts as unsafe: libplist refuses such a list
// too. XML lists are safe: their parser refuses or cuts a NUL.
bool topKeysAreSafe(QByteArrayView data)
{
    if (!data.startsWith("bplist"))
        return true;
    constexpr qsizetype trailerSize = 32;
    if (data.size() < 8 + trailerSize)
        return false;
    const auto byte = [&](qsizetype at) { return static_cast<unsigned char>(data[at]); };
    // A big-endian unsigned integer of `size` bytes at `at`.
    const auto number = [&](qsizetype at, qsizetype size) -> std::optional<quint64> {
        if (size < 1 || size > 8 || at < 0 || at > data.size() - size)
            return std::nullopt;
        quint64 v = 0;
        for (qsizetype i = 0; i < size; ++i)
            v = v << 8 | byte(at + i);
        return v;
    };
    const qsizetype trailer = data.size() - trailerSize;
    const int offsetSize = byte(trailer + 6);
    const int refSize = byte(trailer + 7);
    const quint64 objects = *number(trailer + 8, 8);
    const quint64 root = *number(trailer + 16, 8);
    const quint64 table = *number(trailer + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || table >= quint64(trailer))
        return false;
    const auto offsetOf = [&](quint64 index) -> std::optional<qsizetype> {
        if (index >= objects || index >= (quint64(trailer) - table) / quint64(offsetSize))
            return std::nullopt;
        const auto at = number(qsizetype(table + index * quint64(offsetSize)), offsetSize);
        if (!at || *at >= quint64(trailer))
            return std::nullopt;
        return qsizetype(*at);
    };
    // The count in an object's marker, or in the integer that follows it.
    const auto countOf = [&](qsizetype at, quint64& count, qsizetype& content) {
        count = byte(at) & 0x0F;
        content = at + 1;
        if (count != 0x0F)
            return true;
        if (content >= data.size() || (byte(content) & 0xF0) != 0x10)
            return false;
        const qsizetype size = qsizetype(1) << (byte(content) & 0x0F);
        const auto n = number(content + 1, size);
        if (!n)
            return false;
        count = *n;
        content += 1 + size;
        return true;
    };

    const auto rootAt = offsetOf(root);
    if (!rootAt)
        return false;
    if ((byte(*rootAt) & 0xF0) != 0xD0)
        return true; // not a dictionary: the scan skips it whole
    quint64 keys = 0;
    qsizetype refs = 0;
    if (refSize < 1 || refSize > 8 || !countOf(*rootAt, keys, refs)
        || keys > quint64(data.size() - refs) / quint64(refSize))
        return false;
    for (quint64 k = 0; k < keys; ++k) {
        const auto at = offsetOf(*number(refs + qsizetype(k) * refSize, refSize));
        if (!at)
            return false;
        const int kind = byte(*at) & 0xF0; // 0x50 ASCII, 0x60 UTF-16, 0x70 UTF-8
        if (kind != 0x50 && kind != 0x60 && kind != 0x70)
            continue; // not text: libplist refuses the list
        const qsizetype unit = kind == 0x60 ? 2 : 1;
        quint64 length = 0;
        qsizetype content = 0;
        if (!countOf(*at, length, content) || length > quint64(data.size() - content) / quint64(unit))
            return false;
        for (qsizetype i = 0; i < qsizetype(length); ++i) {
            if (byte(content + i * unit) == 0 && (unit == 1 || byte(content + i * unit + 1) == 0))
                return false;
        }
    }
    return true;
}

PlistPtr readPlist(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr; // missing or not permitted: nothing to say
    const QByteArray data = file.readAll();
    if (data.isEmpty() || quint64(data.size()) > std::numeric_limits<uint32_t>::max()) {
        qCWarning(lcOffice) << "skipped" << path << "(empty or too large)";
        return nullptr;
    }
    if (!topKeysAreSafe(data)) {
        qCWarning(lcOffice) << "skipped" << path << "(a top-level key of the binary list holds a NUL)";
        return nullptr;
    }
    plist_t root = nullptr;
    plist_from_memory(data.constData(), uint32_t(data.size()), &root);
    if (!root || plist_get_node_type(root) != PLIST_DICT)
        qCWarning(lcOffice) << "skipped" << path << "(not a property list with a dictionary at the top)";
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
