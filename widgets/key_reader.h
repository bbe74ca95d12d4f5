#pragma once
// The key reader (ZKMUINKY): reads keyboard and mouse without waiting, in the
// program's one key-code convention.
#include <string>

#include "services/screen_context.h"

// Looks once at keyboard and mouse. A key fills ShiftState (low four bits),
// ScanOrCol and CharOrRow and comes back in `key` as a key string (the
// character, or 0 followed by the scan code); a pressed button fills the
// mouse fields and leaves `key` empty. `unused` is not read.
// Writes ShiftState, ScanOrCol, CharOrRow, LeftButton, RightButton,
// MouseState; reads nothing.
void ReadKeyMouse(ScreenContext& ctx, std::string& key, int16_t unused);

// The key string of a key pair: one character, or 0 followed by the scan code.
std::string KeyString(int scan, int ch);
