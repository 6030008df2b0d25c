#pragma once

#include "TavikApp/UI/Components/AdaptiveColor.h"

#include <optional>

class QPlainTextEdit;

// Gives a text area the token colours: `fill` behind the text (none: the
// surface beneath shows), an optional 1-pixel border, card corners and the
// text colour; again on each appearance change, since a sheet or popover
// keeps the colours it was given.
void tavikTextAreaLook(QPlainTextEdit* edit, std::optional<AdaptiveColor> fill,
                       std::optional<AdaptiveColor> border = std::nullopt);
