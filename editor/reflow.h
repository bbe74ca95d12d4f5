#pragma once
// Word-wrap reflow: keeps the text wrapped at the margin by pushing the last
// words of a long line down and pulling words up into a line with room.
#include "editor/edit_state.h"

namespace editor {

// Reflows from the line above the cursor (the whole text the first time in a
// call), then draws the window.
void Reflow(EditState& st);

}  // namespace editor
