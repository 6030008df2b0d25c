#pragma once

#include "TavikApp/Services/Bridge/SocketServer.h"

#include <QtGlobal>
#include <limits>

// How much the browser-event intake holds and takes at a time: the socket
// server's bounds, and a slice of the intake's main-thread work of about
// `sliceMs` (its one save included) and at most `maxLinesPerSlice` lines.
// The program runs with the defaults; tests give small ones, so a flood of a
// few hundred lines shows the slices and the back-pressure.
struct IntakeLimits
{
    SocketServer::Limits socket;
    qint64 sliceMs = 12; // a save may run 5 ms over its estimate: events stay under 20 ms
    qsizetype maxLinesPerSlice = std::numeric_limits<qsizetype>::max();
};
