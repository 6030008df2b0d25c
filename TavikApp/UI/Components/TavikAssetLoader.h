#pragma once

#include <QImage>
#include <QString>

// The process-wide cache of decoded mascot pictures. A picture is decoded
// once per size class into a thumbnail whose longest edge is 256 pixels (for
// views up to 128 points) or 512 pixels; pictures found only as named images
// are returned as they are and looked up again on every call.
namespace TavikAssetLoader {

// 256 for a point size up to and including 128, else 512.
int pixelEdge(qreal pointSize);
// "<name>-<pixel edge>": the key carries the size class, not the point size.
QString cacheKey(const QString& name, qreal pointSize);

// The picture `name` for a view `pointSize` points wide: the cached
// thumbnail; else the PNG "<name>.png" of the resource folder, decoded,
// cached and returned; else the named image "<name>", then "<name>.png"
// (uncached); else a null image. Used on the main thread.
QImage image(const QString& name, qreal pointSize);

bool isCached(const QString& key);
qsizetype cachedCount();

// The folder of the PNG resources, ":/mascot" unless a test points it elsewhere.
QString resourceDirectory();
void setResourceDirectory(const QString& directory);
// Named images are files "tavik-app/images/<name>" in the XDG data folders
// (the user's data home, then /usr/local/share and /usr/share).
QString namedImagePath(const QString& fileName);

// Tests only: the program itself never clears the cache.
void clearCache();

} // namespace TavikAssetLoader
