#pragma once
// ZKTEDIT: the full-screen text editor in which form letters are written.
#include <cstdint>
#include <string>

#include "platform/array.h"
#include "services/screen_context.h"

// Edits `lines` (one paragraph per element on entry and on return) in the
// window of ctx until a key of `exitKeys` (key strings, elements 1..ubound)
// ends it. `readerData` is handed unchanged to ReadKeyMouse.
void TextEdit(ScreenContext& ctx, const std::string& title, Array<std::string>& lines,
              const Array<std::string>& exitKeys, int16_t& readerData);
