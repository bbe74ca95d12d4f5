#pragma once
// The one look at keyboard and mouse that the menu bar and the list box make
// while they wait for input.
#include <cstdint>
#include <string>

#include "services/screen_context.h"

// Calls ReadKeyMouse once. True when it reported an event: a key, taken out
// of the buffer into `key`, or a pressed button (ScanOrCol and CharOrRow then
// hold the pointer's cell). While a button is held the mouse is followed and
// a key typed meanwhile stays in the buffer: the release is reported (as no
// event) before the key is read, so a drag ends where it should and the key
// is handled once, afterwards.
bool PollWidgetInput(ScreenContext& ctx, std::string& key, int16_t itemData);
