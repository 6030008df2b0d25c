#pragma once

#include <QString>

// The shared Korean texts shown when an operation of the user's fails. The
// subject is used as given; the object particle is always written "을(를)".
namespace UserFacingError {

QString temporary();
QString network();
QString load(const QString& subject);
QString save(const QString& subject);
// Deleting failed (`delete` is a keyword).
QString remove(const QString& subject);
QString send(const QString& subject);

} // namespace UserFacingError
