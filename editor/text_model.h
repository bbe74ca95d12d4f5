#pragma once
// The text model: paragraph marks, character classes and the line
// operations that the key actions, the reflow and the hand-back share.
#include <string>
#include <string_view>

#include "editor/edit_state.h"

namespace editor {

bool EndsWithMark(const std::string& s);
bool BeginsWithMark(const std::string& s);
// Length without the mark.
int TextLength(const std::string& s);
// Character at 1-based position p, 0 beyond the end.
char CharAt(const std::string& s, int p);

bool IsBreakChar(char c);      // " -"
bool IsKeepEndChar(char c);    // ":_" and the mark
bool IsWordDelimiter(char c);  // the 22 delimiters of Ctrl+T


// Lines from..to-1 move down one place; line `to` lands at `from`.
void MoveLinesDown(EditState& st, int from, int to);
// Lines from+1..to move up one place; line `from` lands at `to`.
void MoveLinesUp(EditState& st, int from, int to);

// Refuses a key with the error sound. A refused typed key (a character,
// Enter or Tab) while more typed keys wait, as in a paste, drops those keys
// first, so that one sound ends the flood; ESC, function and cursor keys,
// exit keys and the mouse stop the dropping and act at once. Any other
// refusal while keys wait drops nothing and takes no time.
void ErrorSignal(EditState& st);

void CursorUp(EditState& st);
void CursorDown(EditState& st);
void CursorRight(EditState& st);
void RemoveLine(EditState& st, int k);
void OpenLine(EditState& st, int k);
void PadToCursor(EditState& st);
void GoLineEnd(EditState& st);

// True when the cursor's screen column lies left or right of the text columns.
bool CursorLeftOfView(const EditState& st);
bool CursorRightOfView(const EditState& st);

}  // namespace editor
