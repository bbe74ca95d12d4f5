#pragma once
// The keys of a screen, in a box that F1 opens where the screen gives F1 no
// other meaning. Key names are those row 25 uses elsewhere (Enter, ESC, F2).
#include <string>
#include <utility>
#include <vector>

#include "services/screen_context.h"

// A key (or keys) and what it does there.
using KeyHelp = std::pair<std::string, std::string>;

// Shows the keys and the manual's name in a box in the middle of the
// screen until a key or a click; the screen is put back as it was.
void ShowKeysHelp(ScreenContext& ctx, const std::string& title, const std::vector<KeyHelp>& keys);
