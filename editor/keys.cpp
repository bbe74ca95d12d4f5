#include "editor/keys.h"

#include <algorithm>

#include "editor/display.h"
#include "editor/reflow.h"
#include "editor/text_model.h"
#include "platform/keycodes.h"

namespace editor {

namespace {

namespace scan = platform::scan;

// ---- Lines and words --------------------------------------------------------

// A line that begins with a word's first character (not a blank or the mark).
bool StartsWord(const std::string& s) { return !s.empty() && s[0] != ' ' && s[0] != kMark; }

std::string Mark() { return std::string(1, kMark); }

// Column 1 of the next line; on line N the error signal.
void NextLineStart(EditState& st) {
  if (st.line < st.n) {
    // CursorDown raises st.u to the line it reaches, so this can bring a new line into use.
    CursorDown(st);
    st.col = 1;
    st.redraw = true;
  } else {
    ErrorSignal(st);
  }
}

// ---- Typing, Enter and Backspace --------------------------------------------

void TypeChar(EditState& st, char k) {
  if (st.u == 0) st.u = 1;
  if (st.line > st.u) return;
  if (st.insert && st.m != 0 && st.line == st.n && st.len() >= st.m) {
    ErrorSignal(st);
    return;
  }
  Print(st, std::string_view(&k, 1), st.row, st.screenColumn(), st.ctx.TextAttr);
  const bool typed = GrowOrRefuse(st, [&st, k] {
    std::string& s = st.current();
    // Typed at or past the end of a line that ends between two words, k
    // starts a word of its own at that line's end: a blank keeps it apart
    // from the word the next line begins with.
    const bool apart = k != ' ' && !EndsWithMark(s) && st.col > st.len() && s.back() == ' ' && st.line < st.u &&
                       StartsWord(st.text(st.line + 1));
    // The blank that ends a line before the next line's first word is where
    // the two words part: overtype puts k in front of it, as insert does.
    // (A blank typed over it just goes on past it.)
    const bool onLineEndBlank = k != ' ' && !EndsWithMark(s) && st.col == st.len() && s.back() == ' ' &&
                                st.line < st.u && StartsWord(st.text(st.line + 1));
    // The last character of a continued line is text like any other: insert
    // mode puts the new one before it, as it does before the mark.
    if ((st.insert && st.len() >= st.col) || onLineEndBlank) {
      s.insert(static_cast<std::size_t>(st.col - 1), 1, k);
    } else {
      if (st.len() < st.col) PadToCursor(st);
      char& at = s[static_cast<std::size_t>(st.col - 1)];
      const bool onMark = at == kMark;
      at = k;
      if (onMark) s.push_back(kMark);
      if (apart) s.push_back(' ');
    }
  });
  if (!typed) return;
  // The reflow left the cursor on k; move on to the character after it,
  // which is on the next line when k ends a continued line.
  if (st.m == 0) {
    CursorRight(st);
  } else if (st.col >= st.m && st.line == st.n) {
    ErrorSignal(st);
  } else if (st.col < st.len()) {
    CursorRight(st);
  } else {
    NextLineStart(st);
  }
}

void Enter(EditState& st) {
  if (!st.insert) {
    NextLineStart(st);
    return;
  }
  if (st.u >= st.n) {
    ErrorSignal(st);
    return;
  }
  std::string& s = st.current();
  std::string tail;
  if (st.col <= st.len())
    tail = s.substr(static_cast<std::size_t>(st.col - 1));
  else if (EndsWithMark(s))
    tail = Mark();
  if (tail != Mark() || !EndsWithMark(s)) {
    s.resize(std::min(s.size(), static_cast<std::size_t>(st.col - 1)));
    s.push_back(kMark);
  }
  if (!EndsWithMark(tail)) {
    if (st.line < st.n) st.text(st.line + 1).insert(0, tail);
    st.reflow = true;
    st.redraw = true;
  } else {
    OpenLine(st, 2);
    if (st.line + 1 <= st.n) st.text(st.line + 1) = std::move(tail);
  }
  CursorDown(st);
  st.col = 1;
}

void Backspace(EditState& st) {
  if (st.col > 1) {
    --st.col;
    // Past the end of a continued line there is no character before the
    // cursor: it only moves.
    if (!EndsWithMark(st.current()) && st.col > st.len()) return;
    st.pendingDelete = true;
  } else if (st.line > 1) {
    if (st.text(st.line - 1) == Mark()) {
      // The cursor's text moves up with it; when it was the last line in
      // use, RemoveLine has already followed it up.
      const int before = st.line;
      RemoveLine(st, -1);
      if (st.line == before) CursorUp(st);
    } else {
      CursorUp(st);
      st.col = st.len();
      st.pendingDelete = true;
    }
  } else {
    ErrorSignal(st);
  }
}

// After the cursor's line emptied: to the end of the line above, whose
// paragraph now ends there.
void EndOfLineAbove(EditState& st) {
  const int below = st.line;
  CursorUp(st);
  // On line 1 there is no line above: the line that moved up keeps its
  // paragraph.
  if (st.line != below && !EndsWithMark(st.current())) st.current().push_back(kMark);
  // On a line holding nothing but its mark, GoLineEnd also puts a blank before the mark.
  GoLineEnd(st);
}

// A line whose last character went: a continued line goes and the rest of
// its paragraph moves up; a paragraph's last line stays as an empty line
// (the mark alone), so that no paragraph is joined to the next or lost.
void LineEmptied(EditState& st) {
  if (st.current().empty()) {
    st.current() = Mark();
    RemoveLine(st, 0);
  }
  st.col = 1;
}

void DeleteAtEnd(EditState& st) {
  std::string& s = st.current();
  if (BeginsWithMark(s)) {
    if (st.u > st.line) {
      RemoveLine(st, 0);
      st.col = 1;
    } else {
      ErrorSignal(st);
    }
  } else if (EndsWithMark(s)) {
    // The end of a paragraph: the next paragraph joins it.
    if (st.line < st.u) {
      PadToCursor(st);
      std::string& joined = st.current();
      joined.erase(static_cast<std::size_t>(st.col - 1), 1);
      joined += st.text(st.line + 1);
      RemoveLine(st, 1);
    } else {
      ErrorSignal(st);
    }
  } else {
    // A continued line: on its last character that character goes; at or
    // past its end the cursor stands before the next line's first
    // character, and that one goes.
    std::string& next = st.text(st.line + 1);
    if (st.col > st.len() && st.line + 1 == st.u && next == Mark()) {
      ErrorSignal(st);  // nothing after the end of the text
      return;
    }
    if (st.col == st.len())
      s.pop_back();
    else
      next.erase(0, 1);
    st.col = std::min(st.col, st.len() + 1);
    s += next;
    RemoveLine(st, 1);
  }
}

// ---- Deleting and tabbing ---------------------------------------------------

void Delete(EditState& st) {
  if (st.len() <= st.col) {
    DeleteAtEnd(st);
  } else {
    std::string& s = st.current();
    s.erase(static_cast<std::size_t>(st.col - 1), 1);
    if (s.empty() || s == Mark()) LineEmptied(st);
    st.reflow = true;
    st.redraw = true;
  }
  st.pendingDelete = false;
}

void Tab(EditState& st) {
  const int t = std::max<int>(st.ctx.TabWidth, 1);
  int n = t - (st.col % t) + 1;
  while (n > t) n -= t;
  // Beyond the lines in use there is no text to put blanks into.
  if (st.insert && st.line <= st.u) {
    // The cursor lands after the blanks, wherever the reflow puts them. A
    // Tab that would cut line N at the margin, or needs a line the text
    // does not have, is refused and the text stays as it was.
    GrowOrRefuse(
        st,
        [&st, n] {
          std::string& s = st.current();
          if (EndsWithMark(s)) {
            if (st.len() <= st.col) PadToCursor(st);
          } else if (st.len() < st.col - 1) {
            s.append(static_cast<std::size_t>(st.col - 1 - st.len()), ' ');
          }
          const auto at = std::min(s.size(), static_cast<std::size_t>(st.col - 1));
          s.insert(at, static_cast<std::size_t>(n), ' ');
          st.col += n;
        },
        false);
    return;
  }
  st.col += n;
  // Reaching the margin, the cursor goes on in the next line; past the
  // lines in use it stays where it is (a Tab adds no line).
  if (st.m != 0 && st.col >= st.m && st.line < st.u) {
    CursorDown(st);
    st.col = 1;
  }
  st.reflow = true;
}

void OpenEmptyLine(EditState& st) {
  if (st.u >= st.n) {
    ErrorSignal(st);
    return;
  }
  OpenLine(st, 1);
  // A continued line above would otherwise run on into the new empty line, so its paragraph is
  // closed here.
  if (st.line > 1 && !EndsWithMark(st.text(st.line - 1))) st.text(st.line - 1).push_back(kMark);
}

bool DelimiterAt(const std::string& s, int p) {
  return p > static_cast<int>(s.size()) || IsWordDelimiter(s[static_cast<std::size_t>(p - 1)]);
}

void DeleteWord(EditState& st) {
  std::string& s = st.current();
  const int len = st.len();
  int from, to;  // the line keeps characters 1..from and to..len
  if (DelimiterAt(s, st.col)) {
    from = st.col - 1;
    to = st.col + 1;
  } else {
    from = 1;
    for (int p = st.col - 1; p > 1; --p)
      if (DelimiterAt(s, p)) {
        from = p;
        break;
      }
    to = len + 1;
    for (int p = st.col + 1; p <= len; ++p)
      if (DelimiterAt(s, p)) {
        to = s[static_cast<std::size_t>(p - 1)] == ' ' ? p + 1 : p;
        break;
      }
    if (EndsWithMark(s)) to = std::min(to, len);
  }
  const int keep = from == 1 ? 0 : std::clamp(from, 0, len);
  std::string result = s.substr(0, static_cast<std::size_t>(keep));
  if (to <= len) result.append(s, static_cast<std::size_t>(to - 1));
  // The mark is never deleted, not even by a word that starts in column 2.
  if (EndsWithMark(s) && !EndsWithMark(result)) result.push_back(kMark);
  s = std::move(result);
  st.col = from == 1 ? 1 : from + 1;
  if (s.empty()) {
    LineEmptied(st);
    st.redraw = true;
  }
  st.reflow = true;
}

void DeleteLine(EditState& st) {
  // A paragraph's last line goes: its paragraph now ends on the line above.
  if (st.line <= st.u && st.line > 1 && EndsWithMark(st.current()) && !EndsWithMark(st.text(st.line - 1)))
    st.text(st.line - 1).push_back(kMark);
  if (st.line < st.u) {
    RemoveLine(st, 0);
  } else if (st.line == st.u) {
    st.current() = Mark();
    st.u = std::max(st.u - 1, 0);
    EndOfLineAbove(st);
    st.redraw = true;
    st.reflow = true;  // a line freed in a full letter lets a long one wrap
  } else {
    ErrorSignal(st);
  }
}

// ---- Moving the cursor ------------------------------------------------------

void Left(EditState& st) {
  if (st.col > 1) {
    --st.col;
    if (CursorLeftOfView(st)) st.redraw = true;
  } else if (st.line > 1) {
    CursorUp(st);
    GoLineEnd(st);
    if (st.m == 0) st.redraw = true;
  } else {
    ErrorSignal(st);
  }
}

void Right(EditState& st) {
  if (st.m == 0 || (st.col < st.m && st.col < st.len())) {
    CursorRight(st);
  } else if (st.u > st.line) {
    // Taken only while a line in use lies below, so moving right never adds a line.
    NextLineStart(st);
  } else {
    ErrorSignal(st);
  }
}

void Home(EditState& st) {
  const int inner = st.width - 2;
  // Far to the right, Home goes back by almost a window width before it goes to column 1: with
  // width 80, column 100 becomes 23, and the next press gives 1.
  st.col = st.col > inner ? st.col - (st.width - 3) : 1;
  if (st.shownFrom > 1) st.redraw = true;
}

void PageUp(EditState& st) {
  if (st.line == 1) {
    ErrorSignal(st);
  } else if (st.row != st.firstRow) {
    // Line and row change by the same amount, so the window shows the same lines and needs no
    // redraw.
    st.line = std::max(st.line - (st.row - st.firstRow), 1);
    st.row = st.firstRow;
  } else {
    // One less than a full window, so the old top line stays visible at the bottom.
    st.line = std::max(st.line - (st.rows - 1), 1);
    st.redraw = true;
  }
}

void PageDown(EditState& st) {
  if (st.line == st.u) {
    ErrorSignal(st);
    return;
  }
  if (st.row != st.lastRow) {
    // May pass the last line in use when the text ends above the bottom row; the check below
    // brings it back.
    st.line += st.lastRow - st.row;
    st.row = st.lastRow;
  } else {
    st.line = std::min(st.line + st.rows, st.u);
  }
  st.redraw = true;
  if (st.line > st.u) {
    st.line = st.u;
    st.row = st.firstRow + st.u - st.firstShown;
  }
  st.row = std::clamp(st.row, st.firstRow, std::min(st.lastRow, st.firstRow + st.line - 1));
}

void WordLeft(EditState& st) {
  if (st.col == 1) {
    if (st.line == 1) {
      ErrorSignal(st);
      return;
    }
    do CursorUp(st);
    while (st.len() <= 1 && st.line > 1);
    st.col = st.len();
    st.redraw = true;
  }
  const std::string& s = st.current();
  st.col = std::min(st.col, st.len());
  // Two scans to the left: i is the last character of the word, j the blank before it. Only blanks
  // separate words here, unlike in DeleteWord.
  int i = 0;
  for (int p = st.col - 1; p >= 1; --p)
    if (s[static_cast<std::size_t>(p - 1)] != ' ') {
      i = p;
      break;
    }
  int j = 0;
  for (int p = i; p >= 1; --p)
    if (s[static_cast<std::size_t>(p - 1)] == ' ') {
      j = p;
      break;
    }
  st.col = j == 0 ? 1 : j + 1;
  if (CursorLeftOfView(st)) st.redraw = true;
}

void WordRight(EditState& st) {
  const std::string& s = st.current();
  const int len = st.len();
  int blank = 0;
  for (int p = st.col + 1; p <= len; ++p)
    if (s[static_cast<std::size_t>(p - 1)] == ' ') {
      blank = p;
      break;
    }
  if (blank != 0) {
    int p = blank;
    while (p <= len && s[static_cast<std::size_t>(p - 1)] == ' ') ++p;
    // When only blanks follow, the cursor stops on the last character of the line.
    st.col = std::min(p, len);
  } else {
    st.col = 1;
    CursorDown(st);
  }
  st.redraw = true;
}

void LastLineInUse(EditState& st) {
  if (st.u <= st.line) return;
  st.line = st.u;
  st.col = 1;
  st.row = st.firstRow;
  st.redraw = true;
}

void FirstLine(EditState& st) {
  if (st.line == 1 && st.row == st.firstRow) return;
  st.line = 1;
  st.col = 1;
  st.row = st.firstRow;
  st.redraw = true;
}

// ---- The key table ----------------------------------------------------------

void ExtendedKey(EditState& st, uint8_t code) {
  switch (code) {
    case scan::Up: CursorUp(st); break;
    case scan::Down:
      // CursorDown alone would take an unused line into use.
      if (st.u > st.line)
        CursorDown(st);
      else
        ErrorSignal(st);
      break;
    case scan::Left: Left(st); break;
    case scan::Right: Right(st); break;
    case scan::Home: Home(st); break;
    case scan::End: GoLineEnd(st); break;
    case scan::PgUp: PageUp(st); break;
    case scan::PgDn: PageDown(st); break;
    case scan::Ins: st.insert = !st.insert; break;
    case scan::Del: Delete(st); break;
    case scan::CtrlLeft: WordLeft(st); break;
    case scan::CtrlRight: WordRight(st); break;
    case scan::CtrlEnd: LastLineInUse(st); break;
    case scan::CtrlHome: FirstLine(st); break;
    default: break;
  }
}

}  // namespace

// Ctrl+V switches the mode as Ins does.
constexpr uint8_t kCtrlV = 22;

void ActOnKey(EditState& st) {
  const std::string& key = st.key;
  if (key.empty()) return;
  const auto first = static_cast<uint8_t>(key[0]);
  if (first > 31) {
    TypeChar(st, key[0]);
  } else if (key.size() == 1) {
    switch (first) {
      case platform::ch::Enter: Enter(st); break;
      case platform::ch::Backspace: Backspace(st); break;
      case platform::ch::Tab: Tab(st); break;
      case platform::ch::CtrlN: OpenEmptyLine(st); break;
      case platform::ch::CtrlT: DeleteWord(st); break;
      case platform::ch::CtrlY: DeleteLine(st); break;
      case kCtrlV: st.insert = !st.insert; break;  // Ins, for keyboards without one
      default: break;
    }
  } else if (key.size() == 2 && first == 0) {
    ExtendedKey(st, static_cast<uint8_t>(key[1]));
  }
  // An emptied text still counts one line.
  if (st.u == 0) st.u = 1;
}

}  // namespace editor
