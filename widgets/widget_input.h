#pragma once
// What the menu bar and the list box share: the one look at keyboard and
// mouse they make while they wait for input, the exit-key test, the test for
// a graphic video mode, and the handing back of their result.
#include <cstdint>
#include <string>

#include "platform/array.h"
#include "services/screen_context.h"

// Calls ReadKeyMouse once. True when it reported an event: a key, taken out
// of the buffer into `key`, or a pressed button (ScanOrCol and CharOrRow then
// hold the pointer's cell). While a button is held the mouse is followed and
// a key typed meanwhile stays in the buffer: the release is reported (as no
// event) before the key is read, so a drag ends where it should and the key
// is handled once, afterwards.
bool PollWidgetInput(ScreenContext& ctx, std::string& key, int16_t itemData);

// True when `key` (a key string; empty for a mouse event) is one of `exitKeys`,
// compared exactly.
bool IsExitKey(const Array<std::string>& exitKeys, const std::string& key);

// True when the current video mode is a graphic one (above 3, not 7): nothing
// is saved under a widget and its highlight is drawn in full blocks.
bool GraphicVideoMode();

// Hands a widget's result from its working copy back to the caller's record:
// Choice and the ending event (CharOrRow, ScanOrCol, LeftButton, RightButton).
// Each widget adds the fields only it hands back.
void CopyWidgetResult(const ScreenContext& working, ScreenContext& caller);
