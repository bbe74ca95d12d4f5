#pragma once
// The text editor (ZKTEDIT): the full screen in which form letters are written.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/array.h"
#include "services/screen_context.h"

// Edits `lines` (one paragraph per element on entry and on return) in the
// window of ctx until a key of `exitKeys` (key strings, elements 1..ubound)
// ends it. `readerData` is handed unchanged to ReadKeyMouse.
// Reads TopRow, LeftCol, BottomRow, RightCol (the frame), WidgetMode (0 saves
// and restores the screen under the window), BoxStyle, FrameAttr (title bar
// and status line), EditAttr (title text), TextAttr, EditWidth, TabWidth,
// CursorTop, CursorBottom, InsCursorTop, InsCursorBottom, ExitOnOutside,
// RightClickChar, RightClickScan. Writes the event fields (ScanOrCol,
// CharOrRow, LeftButton, RightButton, ShiftState: the ending event at the
// end; CharOrRow 256 when the screen could not be saved), LastIndex (the last
// line in use) and SaveBlock (0 before the save).
void TextEdit(ScreenContext& ctx, const std::string& title, Array<std::string>& lines,
              const Array<std::string>& exitKeys, int16_t& readerData);

namespace editor {

// A caller's say in how TextEdit ends, for a caller that keeps the text
// somewhere (the letter screen). Both see the text as TextEdit would hand it
// back: `text` (same bounds as the caller's array), `inUse` lines in use, and
// whether it differs from the text the editor opened with.
struct EditEndings {
  // Asked when an exit key or the mouse would end the editing; the ending
  // event is in the caller's record. False keeps the editor open with text,
  // cursor and the record as they were (a save that failed, a "no" to
  // discarding changes). Unset: every exit ends the editing.
  std::function<bool(const Array<std::string>& text, int inUse, bool changed)> mayEnd;
  // Called when a hangup, terminate or interrupt reaches the editor; the
  // program then ends by that signal. While it is set, TextEdit holds the
  // ending signals so that this runs before the terminal is given back.
  std::function<void(const Array<std::string>& text, int inUse, bool changed)> rescue;
  // Called when the text does not fit the array once wrapped at the margin
  // (the first reflow had to cut the last line): the editing ends at once,
  // and what comes back is not the whole text. Unset: the editing goes on.
  std::function<void()> tooLong;
};

// Installs `endings` for the TextEdit calls made while it lives.
class ScopedEditEndings {
 public:
  explicit ScopedEditEndings(EditEndings endings);
  ~ScopedEditEndings();
  ScopedEditEndings(const ScopedEditEndings&) = delete;
  ScopedEditEndings& operator=(const ScopedEditEndings&) = delete;

 private:
  EditEndings previous_;
};

}  // namespace editor
