#include "MediaTools.h"

#include "TavikApp/Utils/DescribedError.h"

#include <QFileInfo>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace MediaTools {

QString ffmpegPath()
{
    return u"/usr/bin/ffmpeg"_s;
}

QString ffprobePath()
{
    return u"/usr/bin/ffprobe"_s;
}

QString fileArgument(const QString& path)
{
    return u"file:"_s + QFileInfo(path).absoluteFilePath();
}

QStringList quietOptions()
{
    return {u"-nostdin"_s, u"-hide_banner"_s, u"-loglevel"_s, u"error"_s};
}

ChildProcess::Outcome ffmpeg(const QStringList& args)
{
    ChildProcess::Run run;
    run.path = ffmpegPath();
    run.arguments = quietOptions() + args;
    return ChildProcess::run(run);
}

double durationSeconds(const QString& path)
{
    ChildProcess::Run run;
    run.path = ffprobePath();
    run.arguments = {u"-v"_s, u"error"_s, u"-show_entries"_s, u"format=duration"_s,
                     u"-of"_s, u"default=noprint_wrappers=1:nokey=1"_s, fileArgument(path)};
    run.keepStandardOutput = true;
    const ChildProcess::Outcome outcome = ChildProcess::run(run);
    if (outcome.status != 0) {
        const QString message = lastLine(outcome.standardError);
        throw PlatformError(u"ffprobe: "_s + (message.isEmpty() ? u"status=%1"_s.arg(outcome.status) : message));
    }
    bool ok = false;
    const double seconds = QString::fromUtf8(outcome.standardOutput).trimmed().toDouble(&ok);
    return ok ? seconds : std::numeric_limits<double>::quiet_NaN();
}

QString lastLine(const QByteArray& errorOutput)
{
    const QStringList lines = QString::fromUtf8(errorOutput).split(u'\n', Qt::SkipEmptyParts);
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QString line = it->trimmed();
        if (!line.isEmpty())
            return line;
    }
    return {};
}

} // namespace MediaTools
