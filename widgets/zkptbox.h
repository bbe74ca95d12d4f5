#pragma once
// ZKPTBOX: the pick-and-tag list box.
#include <cstdint>
#include <string>

#include "platform/array.h"
#include "services/screen_context.h"

// Runs the list box; the result is in ctx (Choice, CharOrRow) and, in tag
// mode (tags.ubound() == entries.ubound()), in `tags` (-1 = tagged).
void ListBox(ScreenContext& ctx, Array<std::string>& entries, Array<int16_t>& tags, Array<std::string>& exitKeys,
             Array<int16_t>& itemData);
