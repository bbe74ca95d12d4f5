#pragma once
// What the editor puts on the screen (title, text rows with vertical and
// sideways scrolling, status line, scroll bar, cursor) and what a mouse
// click does.
#include <cstdint>
#include <string_view>

#include "editor/edit_state.h"

namespace editor {

// PrintAt through the private record, at row and col in attr.
void Print(EditState& st, std::string_view text, int row, int col, int16_t attr);
void DrawTitle(EditState& st);
// Draws every text row when the redraw flag is set, else the cursor's row.
void DrawWindow(EditState& st);
// Redraws the status line and the scroll bar when line, column or insert
// mode changed since they were last shown.
void DrawStatus(EditState& st);
void ShowCursor(EditState& st);
void ShowScrollBar(EditState& st);
// After ReadKeyMouse reported a button: ends the editing, turns the click
// into a cursor key in st.key, moves the cursor, or works the scroll bar.
void HandleClick(EditState& st);

}  // namespace editor
