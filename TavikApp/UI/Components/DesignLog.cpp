#include "DesignLog.h"

Q_LOGGING_CATEGORY(lcDesign, "tavik.design", QtInfoMsg)
