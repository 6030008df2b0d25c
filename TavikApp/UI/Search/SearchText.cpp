#include "SearchText.h"

#include "TavikAppCore/Support/Graphemes.h"
#include "TavikAppCore/Support/TextCase.h"

namespace SearchText {

QString prepareQuery(const QString& query)
{
    // QChar::isSpace is Unicode White_Space: U+3000, U+2028 and the rest.
    return prepareField(query.trimmed());
}

QString prepareField(const QString& field)
{
    if (field.isEmpty())
        return field;
    return TextCase::lower(field).normalized(QString::NormalizationForm_C);
}

bool contains(const QString& preparedField, const QString& preparedQuery)
{
    if (preparedQuery.isEmpty())
        return false;
    qsizetype at = preparedField.indexOf(preparedQuery);
    if (at < 0)
        return false;
    // Clusters are looked at only where the units match: a miss costs a plain search.
    Graphemes::Boundaries clusters(preparedField);
    while (at >= 0) {
        if (clusters.isBoundary(at) && clusters.isBoundary(at + preparedQuery.size()))
            return true;
        at = preparedField.indexOf(preparedQuery, at + 1);
    }
    return false;
}

bool matches(const QString& preparedQuery, const QStringList& fields)
{
    for (const QString& field : fields) {
        if (contains(prepareField(field), preparedQuery))
            return true;
    }
    return false;
}

} // namespace SearchText
