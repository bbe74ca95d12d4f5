#pragma once
// The one look at keyboard and mouse that the menu bar and the list box make
// while they wait for input.
#include <cstdint>
#include <string>

#include "services/screen_context.h"

// Calls ReadKeyMouse once. True when it reported an event: a key, taken out
// of the buffer into `key`, or a pressed button (ScanOrCol and CharOrRow then
// hold the pointer's cell). A key typed while a button is held stays in the
// buffer and the button is reported instead, so a drag is followed to its
// release and the key is read afterwards.
bool PollWidgetInput(ScreenContext& ctx, std::string& key, int16_t itemData);
