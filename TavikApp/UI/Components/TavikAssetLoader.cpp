#include "TavikAssetLoader.h"

#include "TavikApp/UI/Components/DesignLog.h"

#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace TavikAssetLoader {

namespace {

struct Cache {
    QMutex mutex;
    QHash<QString, QImage> images;
    QString resourceDirectory = u":/mascot"_s;
};

Cache& cache()
{
    static Cache instance;
    return instance;
}

// Decodes at most `edge` pixels on the longest side, orientation applied.
QImage thumbnail(const QString& path, int edge)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid() && qMax(full.width(), full.height()) > edge)
        reader.setScaledSize(full.scaled(edge, edge, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull()) {
        qCWarning(lcDesign) << "cannot decode the picture" << path << reader.errorString();
        return {};
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage namedImage(const QString& name)
{
    for (const QString& fileName : {name, name + u".png"_s}) {
        const QString path = namedImagePath(fileName);
        if (path.isEmpty())
            continue;
        QImage image(path);
        if (!image.isNull())
            return image;
    }
    return {};
}

} // namespace

int pixelEdge(qreal pointSize)
{
    return pointSize <= 128 ? 256 : 512;
}

QString cacheKey(const QString& name, qreal pointSize)
{
    return name + u'-' + QString::number(pixelEdge(pointSize));
}

QImage image(const QString& name, qreal pointSize)
{
    const QString key = cacheKey(name, pointSize);
    QString path;
    {
        const QMutexLocker lock(&cache().mutex);
        const auto found = cache().images.constFind(key);
        if (found != cache().images.cend())
            return *found;
        path = cache().resourceDirectory + u'/' + name + u".png"_s;
    }
    if (QFileInfo::exists(path)) {
        const QImage decoded = thumbnail(path, pixelEdge(pointSize));
        if (!decoded.isNull()) {
            const QMutexLocker lock(&cache().mutex);
            cache().images.insert(key, decoded);
            return decoded;
        }
    }
    return namedImage(name);
}

bool isCached(const QString& key)
{
    const QMutexLocker lock(&cache().mutex);
    return cache().images.contains(key);
}

qsizetype cachedCount()
{
    const QMutexLocker lock(&cache().mutex);
    return cache().images.size();
}

QString resourceDirectory()
{
    const QMutexLocker lock(&cache().mutex);
    return cache().resourceDirectory;
}

void setResourceDirectory(const QString& directory)
{
    const QMutexLocker lock(&cache().mutex);
    cache().resourceDirectory = directory;
}

QString namedImagePath(const QString& fileName)
{
    if (fileName.isEmpty())
        return {};
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation, u"tavik-app/images/"_s + fileName);
}

void clearCache()
{
    const QMutexLocker lock(&cache().mutex);
    cache().images.clear();
}

} // namespace TavikAssetLoader
