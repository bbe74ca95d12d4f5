#pragma once
// The scroll bar (ZKMSCBAR).
#include <cstdint>

#include "services/screen_context.h"

// Draws or updates the bar of type `barType`; clamps `total` and `pos` in the
// caller's variables; with pos >= 0 and a mouse, follows the mouse while a
// button is down.
// Reads TopRow, LeftCol, BottomRow, RightCol (the window whose frame carries
// the bar), ScreenRows, ScreenCols, BarAttr (arrows and track), MarkAttr
// (thumb), MouseButtons. Writes MouseState (-1 after a step back by the first
// arrow, 1 after a step forward by the second, 0 after another press it
// followed, else the last button bits), LeftButton, RightButton, ScanOrCol,
// CharOrRow (the last mouse reading), Option1 and LastIndex (1 and 3).
void ScrollBar(ScreenContext& ctx, int16_t& barType, int16_t& total, int16_t& pos);
