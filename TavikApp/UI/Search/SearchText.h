#pragma once

#include <QString>
#include <QStringList>

// How the global search compares a query with a record's texts: both sides
// lower-cased (full Unicode, root locale) and in NFC, so decomposed Hangul
// finds precomposed; a hit begins and ends on grapheme cluster boundaries,
// so a lone emoji does not find it inside a joined sequence.
namespace SearchText {

// Trimmed of Unicode white space and line breaks at both ends (U+3000
// included), lower-cased, NFC. Empty means "no query".
QString prepareQuery(const QString& query);
// Lower-cased and NFC.
QString prepareField(const QString& field);
// Whether the prepared field holds the prepared (non-empty) query as a run
// of whole clusters.
bool contains(const QString& preparedField, const QString& preparedQuery);
// Whether one of the raw fields holds the prepared query.
bool matches(const QString& preparedQuery, const QStringList& fields);

} // namespace SearchText
