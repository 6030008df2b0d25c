#pragma once

#include <QString>
#include <QStringView>

namespace TextCase {

// Full Unicode lower-casing in ICU's root locale, whatever the user's locale,
// with the context rules that QString::toLower lacks: a Greek capital sigma
// at the end of a word becomes the final form ("ΟΔΟΣ" gives "οδος").
QString lower(const QString& text);

} // namespace TextCase
