#pragma once
// The scroll bar (ZKMSCBAR).
#include <cstdint>

#include "services/screen_context.h"

// Draws or updates the bar of type `barType`; clamps `total` and `pos` in the
// caller's variables; with pos >= 0 and a mouse, follows the mouse while a
// button is down.
void ScrollBar(ScreenContext& ctx, int16_t& barType, int16_t& total, int16_t& pos);
