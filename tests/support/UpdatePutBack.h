#pragma once

// What the installer leaves when the new version of an update ended with a
// failure at its start and the previous one was put back: the package's
// entry in the update cache, holding the mark with that exit status and the
// version.
#include "TavikApp/Services/Update/UpdateCache.h"

#include <QByteArray>
#include <QFile>

namespace UpdatePutBack {

inline bool leaveMark(const UpdateInfo& info, const QByteArray& status = "1\n")
{
    const std::optional<UpdateCache::Entry> entry = UpdateCache::prepare(info);
    if (!entry)
        return false;
    QFile mark(UpdateCache::startFailureMark(*entry));
    const QByteArray text = status + info.version.toUtf8() + '\n';
    return mark.open(QIODevice::WriteOnly) && mark.write(text) == text.size();
}

} // namespace UpdatePutBack
