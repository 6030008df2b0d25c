#include "BlobList.h"

namespace BlobList {

QStringList split(const QString& blob, QChar separator)
{
    return blob.split(separator, Qt::SkipEmptyParts);
}

QString join(const QStringList& list, QChar separator)
{
    return list.join(separator);
}

QStringList splitLines(const QString& blob)
{
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < blob.size(); ++i) {
        if (blob[i] != u'\n' || (i > 0 && blob[i - 1] == u'\r'))
            continue;
        if (i > start)
            out.append(blob.mid(start, i - start));
        start = i + 1;
    }
    if (start < blob.size())
        out.append(blob.mid(start));
    return out;
}

} // namespace BlobList
