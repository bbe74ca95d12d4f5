#pragma once
// The screen defaults (ZKMUINIT): the start-up of the shared ScreenContext.
#include "services/screen_context.h"

// Runs ScreenStartup, stores the program's default colours, sizes, options
// and cursor shapes, and confines the mouse to the whole screen. Ends the
// program when the screen start-up fails.
void InitScreenAndMouse(ScreenContext& ctx);
