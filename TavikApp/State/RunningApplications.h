#pragma once

#include <QSet>
#include <QString>
#include <functional>
#include <optional>

// The applications running now and the one in front, by bundle identifier,
// for the Office document scan. The program's own provider reports none:
// Linux runs no Office application.
struct RunningApplications
{
    QSet<QString> bundleIds;
    std::optional<QString> frontmost;
};

using RunningApplicationsProvider = std::function<RunningApplications()>;
