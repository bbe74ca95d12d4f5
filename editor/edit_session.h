#pragma once
// The course of one TextEdit call in three steps, so that the loop and the
// benchmarks drive the same code: start, one pass per event, hand-back.
#include "editor/edit_state.h"

namespace editor {

// Saves the screen under the window (WidgetMode 0, text screen), draws the
// frame and title, marks the text and runs the first, full reflow. False
// when the screen could not be saved (CharOrRow is then 256).
bool StartEdit(EditState& st);
// Acts on st.key, then reflows or redraws as the action asked.
void EditPass(EditState& st);
// Hands the text back in the form EditWidth asks for, restores the screen
// and sets LastIndex.
void FinishEdit(EditState& st);

}  // namespace editor
