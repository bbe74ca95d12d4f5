#pragma once
// The menu bar (ZKP123): one row of choices with descriptions and hot letters.
#include <cstdint>
#include <string>

#include "platform/array.h"
#include "services/screen_context.h"

// Shows the bar, lets the user choose, returns with the result in ctx.
// Texts too wide for the bar are cut in `items`.
void MenuBar(ScreenContext& ctx, Array<std::string>& items, Array<int16_t>& hotPos, Array<std::string>& descriptions,
             Array<std::string>& exitKeys, Array<int16_t>& itemData);
