#include "AudioFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace AudioFixtures {

QString tone(const QString& path, double seconds, bool silent, int sampleRate)
{
    const QString source = silent ? u"anullsrc=r=%1:cl=mono"_s.arg(sampleRate)
                                  : u"sine=frequency=440:sample_rate=%1"_s.arg(sampleRate);
    QStringList args = {u"-nostdin"_s, u"-loglevel"_s, u"error"_s, u"-y"_s, u"-f"_s, u"lavfi"_s, u"-i"_s, source,
                        u"-t"_s, QString::number(seconds, 'f', 3), u"-ac"_s, u"1"_s};
    if (path.endsWith(u".m4a"_s))
        args += {u"-c:a"_s, u"aac"_s, u"-b:a"_s, u"64k"_s, u"-f"_s, u"ipod"_s};
    else
        args += {u"-c:a"_s, u"pcm_s16le"_s, u"-fflags"_s, u"+bitexact"_s, u"-map_metadata"_s, u"-1"_s, u"-f"_s, u"wav"_s};
    args.append(u"file:"_s + path);
    QProcess ffmpeg;
    ffmpeg.start(u"/usr/bin/ffmpeg"_s, args);
    ffmpeg.waitForFinished(60000);
    return path;
}

StreamInfo probe(const QString& path)
{
    QProcess ffprobe;
    ffprobe.start(u"/usr/bin/ffprobe"_s, {u"-v"_s, u"error"_s, u"-print_format"_s, u"json"_s, u"-show_format"_s,
                                          u"-show_streams"_s, u"file:"_s + path});
    ffprobe.waitForFinished(30000);
    const QJsonObject root = QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
    StreamInfo info;
    const QJsonObject stream = root.value("streams"_L1).toArray().first().toObject();
    info.codec = stream.value("codec_name"_L1).toString();
    info.sampleRate = stream.value("sample_rate"_L1).toString().toInt();
    info.channels = stream.value("channels"_L1).toInt();
    bool ok = false;
    const double duration = root.value("format"_L1).toObject().value("duration"_L1).toString().toDouble(&ok);
    info.duration = ok ? duration : -1;
    return info;
}

} // namespace AudioFixtures
