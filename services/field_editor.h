#pragma once
// The one-line field editor and the keyboard's type-ahead buffer.
#include <string>
#include <string_view>

#include "services/screen_context.h"

// Edits `text` in the field at TopRow/LeftCol of Count positions; returns the
// edited text; ScanOrCol/CharOrRow receive the key that ended it, Option4 the
// cursor position.
std::string EditField(std::string_view text, ScreenContext& ctx);
// Replaces the type-ahead buffer with the keys of `keys` (at most 15). 0 or -1.
int StuffKeys(std::string_view keys);
