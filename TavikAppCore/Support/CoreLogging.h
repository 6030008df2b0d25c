#pragma once

#include <QLoggingCategory>

// Developer tracing of the core package ("tavik.core").
Q_DECLARE_LOGGING_CATEGORY(lcCore)
