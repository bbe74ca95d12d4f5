#pragma once
// The one-line field editor and the keyboard's type-ahead buffer.
#include <string>
#include <string_view>

#include "services/screen_context.h"

// Edits `text` in the field at TopRow/LeftCol of Count positions; returns the
// edited text; ScanOrCol/CharOrRow receive the key that ended it, Option4 the
// cursor position.
// Reads TopRow, LeftCol, Count, TextAttr (through PrintAt), ScreenRows,
// ScreenCols, FillChar, TabWidth, CursorTop, CursorBottom, InsCursorTop,
// InsCursorBottom, Option1 (nonzero: every extended key but Ins and Del ends
// it), Option2 (nonzero: any Ctrl key ends it), Option3 (nonzero: control
// characters are text), Option4 (starting cursor position, 0 = the first
// written one); writes ScanOrCol, CharOrRow, Option4.
std::string EditField(std::string_view text, ScreenContext& ctx);
// Replaces the type-ahead buffer with the keys of `keys` (at most 15). 0 or -1.
int StuffKeys(std::string_view keys);
