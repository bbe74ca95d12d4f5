/*
 * Paints the editing window from EditState and turns mouse clicks into cursor moves, cursor keys
 * or the end of editing. DrawWindow settles the sideways offset before it paints, so ShowCursor
 * belongs after it: the cursor's screen column is derived from shownFrom. The state also remembers
 * what was last drawn (the shown line range, the status values, the drawn cursor cell), which lets
 * later calls repaint only what changed. Drawing the scroll bar and working a press on it both go
 * through CallScrollBar.
 */
#include "editor/display.h"

#include <algorithm>
#include <string>

#include "editor/text_model.h"
#include "platform/keycodes.h"
#include "platform/pc.h"
#include "services/mouse.h"
#include "services/screen_areas.h"
#include "widgets/key_reader.h"
#include "widgets/scroll_bar.h"

namespace editor {

namespace {

constexpr char kLeftPieces[] = "\xB4\xB5\xB5\xB4";
constexpr char kRightPieces[] = "\xC3\xC6\xC6\xC3";
constexpr char kFrameLines[] = "\xC4\xCD\xCD\xC4";
constexpr int kStatusMinWidth = 20;
constexpr int kStatusWipe = 6;
constexpr uint8_t kInsertBlock = 220;
constexpr uint8_t kOvertypeBlock = 219;
constexpr int kBlink = 128;
constexpr int16_t kVerticalRightBar = 3;

// Piece indexes its table with BoxStyle - 1 unchecked, so this test must hold before it is called.
bool HasFramePieces(const EditState& st) { return st.ctx.BoxStyle >= 1 && st.ctx.BoxStyle <= 4; }
char Piece(const char* pieces, const EditState& st) { return pieces[st.ctx.BoxStyle - 1]; }

// Line ln from column F on, cut or padded to the text width.
std::string RowText(const EditState& st, int ln) {
  const auto inner = static_cast<std::size_t>(st.width - 2);
  std::string row;
  if (ln >= 1 && ln <= st.u) {
    const std::string& s = st.lines[ln];
    const auto from = static_cast<std::size_t>(st.shownFrom - 1);
    // The cursor may stand beyond a line's end, so the row can start past the text; it then stays
    // blank, and assign is not called with a start out of range.
    if (from < s.size()) row.assign(s, from, inner);
  }
  row.resize(inner, ' ');
  return row;
}

// Puts the cursor in the last text column when the line is too long to show from column 1. With
// width 80 and col 100, shownFrom becomes 23 and the 78 columns 23 to 100 show. The initial 0
// always changes here, which forces the first full drawing.
void SetSideways(EditState& st) {
  const int before = st.shownFrom;
  if (st.shownFrom > st.col)
    st.shownFrom = st.col;
  else if (st.shownFrom < st.col)
    st.shownFrom = st.col - (st.width - 3);
  st.shownFrom = std::max(st.shownFrom, 1);
  if (st.shownFrom != before) st.redraw = true;
}

// The scroll bar with the cursor line as its position (negative: draw the
// bar only; positive: work a press on it). Gives back the position it left.
int CallScrollBar(EditState& st, int position) {
  int16_t type = kVerticalRightBar;
  auto total = static_cast<int16_t>(st.u);
  auto pos = static_cast<int16_t>(position);
  ScrollBar(st.ctx, type, total, pos);
  // The bar counts an empty text as one line.
  st.u = std::max<int>(total, 1);
  return pos;
}

}  // namespace

void Print(EditState& st, std::string_view text, int row, int col, int16_t attr) {
  st.out.TopRow = static_cast<int16_t>(row);
  st.out.LeftCol = static_cast<int16_t>(col);
  st.out.TextAttr = attr;
  PrintAt(text, st.out);
}

void DrawTitle(EditState& st) {
  // With width 30 a title of 40 characters is cut to 25, and its closing piece lands just inside
  // the right corner.
  const int w = std::min(st.width - 5, static_cast<int>(st.title.size()));
  if (w < 0) return;
  std::string bar(static_cast<std::size_t>(w), ' ');
  if (HasFramePieces(st)) bar = Piece(kLeftPieces, st) + bar + Piece(kRightPieces, st);
  const int top = st.firstRow - 1, left = st.firstCol - 1;
  Print(st, bar, top, left + 2, st.ctx.FrameAttr);
  Print(st, std::string_view(st.title).substr(0, static_cast<std::size_t>(w)), top, left + 3, st.ctx.EditAttr);
}

void DrawWindow(EditState& st) {
  SetSideways(st);
  const int first = std::max(st.line - (st.row - st.firstRow), 1);
  if (st.redraw) {
    st.firstShown = first;
    st.lastShown = first - 1;
    for (int r = st.firstRow, ln = first; r <= st.lastRow; ++r, ++ln) {
      Print(st, RowText(st, ln), r, st.firstCol, st.ctx.TextAttr);
      if (ln <= st.u) st.lastShown = ln;
    }
    st.cursorCellRow = 0;  // a painted row holds no drawn block any more
  } else {
    Print(st, RowText(st, st.line), st.row, st.firstCol, st.ctx.TextAttr);
    // A block drawn in another row stays noted, so that ShowCursor can still put its character
    // back.
    if (st.cursorCellRow == st.row) st.cursorCellRow = 0;
  }
  st.redraw = false;
}

void DrawStatus(EditState& st) {
  if (st.line == st.statusLine && st.col == st.statusCol && st.insert == st.statusInsert) return;
  if (st.width >= kStatusMinWidth) {
    std::string s = "Row " + std::to_string(st.line) + " Col " + std::to_string(st.col) + (st.insert ? " Ins" : " Ovr");
    const int bottom = st.lastRow + 1, left = st.firstCol - 1;
    if (HasFramePieces(st)) {
      // Drawn before the text, which covers its first two cells; the other four erase the tail of
      // a longer status, as when "Row 10 Col 100" becomes "Row 9 Col 1".
      Print(st, std::string(kStatusWipe, Piece(kFrameLines, st)), bottom, left + static_cast<int>(s.size()) + 2,
            st.ctx.FrameAttr);
      s = Piece(kLeftPieces, st) + s + Piece(kRightPieces, st);
    } else {
      s = " " + s + " ";
    }
    Print(st, s, bottom, left + 2, st.ctx.FrameAttr);
  }
  st.statusLine = st.line;
  st.statusCol = st.col;
  st.statusInsert = st.insert;
  ShowScrollBar(st);
}

void ShowCursor(EditState& st) {
  const int col = st.screenColumn();
  if (!st.graphic) {
    HideCursor();
    platform::Cursor& c = platform::pc().video.cursor;
    c.top = st.insert ? st.ctx.InsCursorTop : st.ctx.CursorTop;
    c.bottom = st.insert ? st.ctx.InsCursorBottom : st.ctx.CursorBottom;
    LocateCursor(st.row, col);
    return;
  }
  const int attr = st.ctx.TextAttr & 0xFF;
  // The old cell is restored before the new one is read; otherwise an unmoved cursor would save
  // its own block as the covered character.
  if (st.cursorCellRow != 0)
    PrintAtAttr(std::string(1, static_cast<char>(st.coveredChar)), st.cursorCellRow, st.cursorCellCol, attr);
  const int under = ScreenChar(st.row, col);
  st.coveredChar = static_cast<uint8_t>(under == 0 ? ' ' : under);
  st.cursorCellRow = st.row;
  st.cursorCellCol = col;
  const auto block = static_cast<char>(st.insert ? kInsertBlock : kOvertypeBlock);
  PrintAtAttr(std::string(1, block), st.row, col, attr | kBlink);
}

void ShowScrollBar(EditState& st) { CallScrollBar(st, -st.line); }

namespace {

void ScrollBarClick(EditState& st) {
  const int chosen = std::clamp(CallScrollBar(st, st.line), 1, st.n);
  if (chosen == st.line) return;
  if (chosen >= st.firstShown && chosen <= st.lastShown) {
    // Row and line move by the same amount, so the page stays as it is.
    st.row += chosen - st.line;
  } else {
    st.redraw = true;
    if (chosen > st.firstRow + st.u - st.lastRow)
      st.row = chosen + st.lastRow - st.u;
    else
      st.row = st.firstRow;
    // Never above line 1 in the first text row, nor outside the text rows.
    st.row = std::clamp(st.row, st.firstRow, std::min(st.lastRow, st.firstRow + chosen - 1));
  }
  st.line = chosen;
}

void TextAreaClick(EditState& st, int r, int c) {
  // The window may show more rows than the array has lines: the cursor
  // then stops on line N.
  const int line = std::clamp(st.line + (r - st.row), 1, st.n);
  st.row += line - st.line;
  st.line = line;
  st.col = std::max(st.col + (c - st.screenColumn()), 1);
}

}  // namespace

void HandleClick(EditState& st) {
  // Copied first, because a right click overwrites both fields with its key code below.
  const int c = st.ctx.ScanOrCol, r = st.ctx.CharOrRow;
  if (st.ctx.RightButton != 0) {
    st.leaveByMouse = true;
    st.ctx.ScanOrCol = st.ctx.RightClickScan;
    st.ctx.CharOrRow = st.ctx.RightClickChar;
    MouseWaitRelease();
    return;
  }
  if (st.ctx.LeftButton == 0) return;
  // A click that only moves the cursor leaves the key empty.
  st.key.clear();
  const bool leave = st.ctx.ExitOnOutside != 0;
  auto outside = [&](uint8_t scan) {
    if (leave)
      st.leaveByMouse = true;
    else
      st.key = KeyString(scan, 0);
  };
  const int top = st.firstRow - 1, bottom = st.lastRow + 1, left = st.firstCol - 1, right = st.lastCol + 1;
  // Rows are tested before columns, so a click on a corner counts as above or below.
  if (r <= top) {
    outside(platform::scan::Up);
  } else if (r >= bottom) {
    outside(platform::scan::Down);
  } else if (c < left + 1) {
    outside(platform::scan::Left);
  } else if (c == right) {
    if (r == st.firstRow || r == st.lastRow) {
      CallScrollBar(st, st.line);  // the arrows act as cursor keys
      st.key = KeyString(r == st.firstRow ? platform::scan::Up : platform::scan::Down, 0);
    } else {
      ScrollBarClick(st);
    }
  } else if (c > right - 1) {
    outside(platform::scan::Right);
  } else {
    TextAreaClick(st, r, c);
  }
}

}  // namespace editor
