#pragma once

#include "TavikApp/Utils/ChildProcess.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// ffmpeg and ffprobe (Debian's), the program's audio converter, encoder and
// media reader. Paths reach them as absolute "file:" URLs, so a file name
// is never read as an option or another protocol.
namespace MediaTools {

QString ffmpegPath();  // "/usr/bin/ffmpeg"
QString ffprobePath(); // "/usr/bin/ffprobe"

// "file:" and the absolute path.
QString fileArgument(const QString& path);

// The options every run starts with: no keyboard input, errors only.
QStringList quietOptions();

// Runs ffmpeg with quietOptions() and `args` (blocking). Throws PlatformError
// when it cannot start.
ChildProcess::Outcome ffmpeg(const QStringList& args);

// Seconds of media in the file by its container, NaN when it states none
// ("N/A"). Throws PlatformError (ffprobe's message) when the file cannot be
// read as media or ffprobe cannot start.
double durationSeconds(const QString& path);

// The last non-empty line of an error output, as UTF-8.
QString lastLine(const QByteArray& errorOutput);

} // namespace MediaTools
