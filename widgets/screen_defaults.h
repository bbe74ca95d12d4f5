#pragma once
// The screen defaults (ZKMUINIT): the start-up of the shared ScreenContext.
#include "services/screen_context.h"

// Runs ScreenStartup, stores the program's default colours, sizes, options
// and cursor shapes, and confines the mouse to the whole screen. Ends the
// program when the screen start-up fails.
// Writes what ScreenStartup detects, ListState 17000, the defaults of the
// option, colour, shadow and cursor-shape fields (the monochrome colours
// when DisplayKind is kMonoDisplay or VideoMode is 2) and, with a mouse,
// the whole screen as the window (TopRow, LeftCol, BottomRow, RightCol).
void InitScreenAndMouse(ScreenContext& ctx);
