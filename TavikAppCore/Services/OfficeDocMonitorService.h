#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

// One Office document from an application's recent-document list.
struct OfficeDocEntry
{
    QString path;
    QString title; // the file name with its extension
    QString kind;  // "word", "excel" or "ppt", from the caller's map
    QDateTime lastUsed;
    bool isEditProxy = false; // the latest document of the application in front
};

// Lists the Office documents used since a moment, from the recent-document
// list that each running Office application keeps in its container:
// ~/Library/Containers/<B>/Data/Library/Preferences/<B>.securebookmarks.plist
// (XML or binary property list). Which applications run and which is in
// front is the caller's knowledge. Keeps no state; any thread may call it.
namespace OfficeDocMonitorService {

// `runningApps` maps bundle identifier to kind. A list that cannot be read
// or parsed only drops its own application. The result has no defined order
// and keeps duplicate paths.
QList<OfficeDocEntry> scanTodayDocs(const QDateTime& since, const QMap<QString, QString>& runningApps,
                                    const std::optional<QString>& frontmostBundleID);

} // namespace OfficeDocMonitorService
