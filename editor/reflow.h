#pragma once
// Word-wrap reflow: keeps the text wrapped at the margin by pushing the last
// words of a long line down and pulling words up into a line with room.
#include <functional>

#include "editor/edit_state.h"

namespace editor {

// Reflows from the line above the cursor (the whole text the first time in a
// call), then draws the window.
void Reflow(EditState& st);

// Makes the text grow with `grow` and reflows. When every line of the array
// is in use and the reflow would need one more, or (unless `mayCutLineN`)
// the reflow would cut line N at the margin, the text, the cursor and the
// screen are put back as they were and the key is refused: false.
bool GrowOrRefuse(EditState& st, const std::function<void()>& grow, bool mayCutLineN = true);

}  // namespace editor
