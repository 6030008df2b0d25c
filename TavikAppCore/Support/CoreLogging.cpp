#include "CoreLogging.h"

Q_LOGGING_CATEGORY(lcCore, "tavik.core", QtInfoMsg)
