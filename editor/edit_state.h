#pragma once
// The editing state of one TextEdit call, shared by the editor's parts: the
// text model and line operations, the key actions, the display and the
// reflow. Nothing here outlives the call.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/array.h"
#include "services/screen_context.h"

namespace editor {

// Ends the last line of a paragraph while the editor runs; never text.
inline constexpr char kMark = '\xFF';

// What a change that may be taken back did to the line array, in order:
// each line as it stood before the change first reached it, and each move
// of lines. Undoing it puts back exactly the lines the change reached and
// none other, so its cost follows the change, not the length of the text.
struct LineRecord {
  struct Step {
    enum Kind { Kept, MovedDown, MovedUp } kind;
    int from, to;        // the line kept (from), or the lines moved
    std::string before;  // a kept line's text
  };
  bool on = false;  // a change is being recorded
  std::vector<Step> steps;
  // A line is kept once per stretch between moves: keptIn[i] is the
  // stretch in which line i was last kept. The numbers only grow during a
  // call, so no stretch ever matches one of an earlier record.
  std::vector<unsigned> keptIn;
  unsigned stretch = 0;
};

// Starts recording the changes to the lines.
void BeginRecord(LineRecord& record, const Array<std::string>& lines);
// Records line i as it stands, unless the record holds it since its last
// move of lines.
void KeepLine(LineRecord& record, Array<std::string>& lines, int i);
// Ends the record and forgets it: the changes stay.
void EndRecord(LineRecord& record);
// Ends the record and puts the lines back as they stood when it began.
void UndoLines(LineRecord& record, Array<std::string>& lines);

struct EditState {
  EditState(ScreenContext& caller, const std::string& titleText, Array<std::string>& text)
      : ctx(caller), out(caller), title(titleText), lines(text) {}

  ScreenContext& ctx;        // the caller's record: DrawBox, SaveArea, ScrollBar, ReadKeyMouse
  ScreenContext out;         // private copy; PrintAt goes through it with row, column and colour set
  const std::string& title;
  Array<std::string>& lines;  // 1..n; element 0 is never touched

  int n = 0;     // capacity: the array's upper bound
  int u = 0;     // lines in use. Invariant: every line after u is the mark alone
  int m = 0;     // margin, |EditWidth|; 0 = no word wrap
  int width = 0;  // W, the window width including the frame
  int rows = 0;   // R, the number of text rows
  int firstRow = 0, lastRow = 0;  // text rows on the screen
  int firstCol = 0, lastCol = 0;  // text columns on the screen

  // The cursor in the text; col may lie beyond the line's end. Its screen
  // column is always firstCol + col - shownFrom (screenColumn).
  int line = 1, col = 1;
  int row = 0;  // screen row. Invariant: line - (row - firstRow) >= 1
  bool insert = false;

  int shownFrom = 0;  // F, the line column shown in the first text column; 0 before the first drawing
  int firstShown = 0, lastShown = 0;  // as left by the last drawing of all rows

  bool redraw = false;
  bool reflow = false;
  bool pendingDelete = false;  // Backspace hands its deletion to the next pass
  bool firstReflowDone = false;
  bool leaveByMouse = false;

  int statusLine = 0, statusCol = 0;  // what the status line shows; 0 matches nothing
  bool statusInsert = false;

  bool graphic = false;  // no hardware cursor: a drawn block stands in
  int cursorCellRow = 0, cursorCellCol = 0;  // the drawn block's cell, row 0 = none
  uint8_t coveredChar = ' ';

  int saveHandle = 0;  // the saved area under the window, 0 = none

  std::string key;  // the key being acted on
  const Array<std::string>* exitKeys = nullptr;  // the caller's; kept by a refusal that drops waiting keys
  int refusals = 0;     // error signals given in this call
  int floodsEnded = 0;  // refusals that dropped waiting keys
  bool noFreeLine = false;  // the last reflow needed a line while all N were in use
  bool undoWhenFull = false;  // GrowOrRefuse is trying a change that may not fit
  bool undoCut = false;       // ... and takes back a cut of line n, which then gives no sound
  int lineNCuts = 0;  // times the reflow cut line n at the margin (text beyond it is gone)

  // On while a change that may be taken back is tried: every line reached
  // through text() or current() and every move of lines is recorded there.
  LineRecord record;

  std::string& text(int i) {
    if (record.on) KeepLine(record, lines, i);
    return lines[i];
  }
  std::string& current() { return text(line); }
  int len() const { return static_cast<int>(lines[line].size()); }
  int screenColumn() const { return firstCol + col - shownFrom; }
};

// Test hook: when set, TextEdit calls it after its first reflow and after
// every pass of its loop. Only tests and the fuzzer set it; it belongs to the
// installed PC, so every test starts without one.
void SetEditObserver(std::function<void(const EditState&)> observer);

// Test hook: two ways of carrying the cursor in the reflow that are known to
// be wrong, so that the tests can show that the paragraph model catches
// them: a pull-up that moves the cursor left by one more when line i ends in
// a character other than a blank or hyphen, and a push-down that takes the
// cursor on the break character down to column 1 of the next line. Belongs
// to the installed PC; every run starts with the sound carry.
enum class CarryForTests { Sound, PullUpLessGap, PushDownOffBreak };
void SetCarryForTests(CarryForTests carry);

}  // namespace editor
