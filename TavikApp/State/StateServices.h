#pragma once

#include "TavikApp/State/IntakeLimits.h"
#include "TavikApp/State/RunningApplications.h"

#include <chrono>

class AIService;
class ApiService;
class CalendarService;
class UpdateService;
class WorkspaceSyncSource;

// The outside services of the central state, given once when it is made and
// shared by all its controllers. Not owned. An absent one is the program's
// own: an AI client of the state on the public endpoint, ApiService::shared(),
// CalendarService::shared(), an update service of the state on the trusted
// update host; without a Workspace source the sync trigger stops at its
// connection test (no account is connected); without a running-applications
// provider the Office scan finds none running. The intake's bounds and the
// stop's wait for a busy store ride along: the program keeps the defaults.
struct StateServices
{
    AIService* ai = nullptr;
    ApiService* api = nullptr;
    CalendarService* calendar = nullptr;
    WorkspaceSyncSource* workspaceSync = nullptr;
    RunningApplicationsProvider runningApplications;
    UpdateService* updates = nullptr;
    IntakeLimits intakeLimits;
    // How long the stop's save waits out a store another process holds
    // (each statement alone waits 5 s). The shell's end follows, with 3 s
    // for the pools: a quit ends within about 10 s while the store stays held.
    std::chrono::milliseconds storeWaitAtStop = std::chrono::seconds(7);
};
