#pragma once

#include <QStringView>

// Letters and numbers as text rules count them: decided by the first scalar
// of a grapheme cluster, with ICU's properties. QChar's categories miss both:
// circled letters are Alphabetic but not L*, and CJK numerals carry a
// Numeric_Type while being Lo.
namespace CharClass {
enum class Kind { separator, letter, number };
// Numeric_Type other than none: number; else Alphabetic: letter.
Kind ofCluster(QStringView cluster);
} // namespace CharClass
