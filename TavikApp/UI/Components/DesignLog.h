#pragma once

#include <QLoggingCategory>

// Developer trace of the design system (appearance, icons, pictures).
Q_DECLARE_LOGGING_CATEGORY(lcDesign)
