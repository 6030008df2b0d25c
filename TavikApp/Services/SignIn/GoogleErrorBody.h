#pragma once

#include <QByteArray>
#include <QString>

// The readable message of a refused Google answer, for the sign-in and the
// Workspace accounts alike. Pure.
namespace GoogleErrorBody {

// "error_description", "error", or "error"."message" of a JSON object (the
// first that is a non-empty string, whole); else the body's first 500
// characters; "(empty error body)" for a body without text, "(binary error
// body)" for one that is not UTF-8.
QString message(const QByteArray& body);

} // namespace GoogleErrorBody
