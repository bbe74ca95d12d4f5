#pragma once
// The whole-screen save and restore that every flow runs around itself.
#include "services/screen_context.h"

// Saves rows 1-25, columns 1-80 in a new block; returns its handle.
int SaveWholeScreen(ScreenContext& ctx);
// Puts the whole screen back from `handle` and releases the block.
void RestoreWholeScreen(ScreenContext& ctx, int handle);
