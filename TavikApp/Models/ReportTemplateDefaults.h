#pragma once

#include <QString>

// The default Markdown template of the daily report, and which template text is used.
namespace ReportTemplateDefaults {

const QString& daily();

// The text trimmed of white space and line breaks at both ends when it holds
// "{{" anywhere; otherwise daily().
QString normalized(const QString& text);

} // namespace ReportTemplateDefaults
