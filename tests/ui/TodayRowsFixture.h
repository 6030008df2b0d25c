#pragma once

// What the dashboard's row tests share: the task-screen fixture and source links.
#include "TaskScreenFixture.h"

#include "TavikApp/State/Today/TodayData.h"

#include <QMetaType>
#include <QUrl>

using SourceKind = TodayData::TaskSourceLink::Kind;
Q_DECLARE_METATYPE(SourceKind)

namespace TodayRowsTest {

inline TodayData::TaskSourceLink link(const QString& url, SourceKind kind)
{
    return {QUrl(url), kind};
}

} // namespace TodayRowsTest
