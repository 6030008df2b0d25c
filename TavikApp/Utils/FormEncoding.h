#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The body of an "application/x-www-form-urlencoded" POST, as OAuth token
// requests send it, and the query of an OAuth authorization URL.
namespace FormEncoding {

using Fields = QList<QPair<QString, QString>>;

// Letters, digits and - . _ ~ ! $ ' ( ) * , ; : / ? @ stay as they are; every
// other character becomes %XX per UTF-8 byte (upper-case hexadecimal), then
// an encoded blank (%20) becomes "+". So "+" is %2B, "&" %26, "=" %3D.
QString escape(const QString& text);

// name=value pairs, each side escaped, joined by "&", in the given order.
QString encode(const Fields& fields);

// The same for a URL's query, where a blank stays %20 (so "+" never means a blank).
QString queryEscape(const QString& text);
QString query(const Fields& fields);

} // namespace FormEncoding
