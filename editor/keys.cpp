#include "editor/keys.h"

#include <algorithm>

#include "editor/display.h"
#include "editor/reflow.h"
#include "editor/text_model.h"
#include "platform/keycodes.h"

namespace editor {

namespace {

namespace scan = platform::scan;

std::string Mark() { return std::string(1, kMark); }

// Column 1 of the next line; on line N the error signal.
void NextLineStart(EditState& st) {
  if (st.line < st.n) {
    CursorDown(st);
    st.col = 1;
    st.redraw = true;
  } else {
    ErrorSignal(st);
  }
}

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
    // The last character of a continued line is text like any other: insert
    // mode puts the new one before it, as it does before the mark.
    if (st.insert && st.len() >= st.col) {
      s.insert(static_cast<std::size_t>(st.col - 1), 1, k);
    } else {
      if (st.len() < st.col) PadToCursor(st);
      char& at = s[static_cast<std::size_t>(st.col - 1)];
      const bool onMark = at == kMark;
      at = k;
      if (onMark) s.push_back(kMark);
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
    if (st.line < st.n) {
      std::string& next = st.text(st.line + 1);
      if (!tail.empty() && BlankBetween(tail.back(), next)) tail.push_back(' ');
      next.insert(0, tail);
    }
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
  GoLineEnd(st);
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
  } else if (st.line < st.u) {
    PadToCursor(st);
    std::string& joined = st.current();
    const char gone = joined[static_cast<std::size_t>(st.col - 1)];
    const std::string& next = st.text(st.line + 1);
    // The last character of a continued line goes; the line end after it
    // still stands for the blank it read as, now put in.
    const bool blank = !EndsWithMark(joined) && st.col == st.len() && BlankBetween(gone, next);
    joined.erase(static_cast<std::size_t>(st.col - 1), 1);
    if (blank) joined.push_back(' ');
    joined += next;
    RemoveLine(st, 1);
  } else {
    ErrorSignal(st);
  }
}

void Delete(EditState& st) {
  if (st.len() <= st.col) {
    DeleteAtEnd(st);
  } else {
    std::string& s = st.current();
    s.erase(static_cast<std::size_t>(st.col - 1), 1);
    if (s.empty() || s == Mark()) {
      if (st.line == st.u) {
        s = Mark();
        st.u = std::max(st.u - 1, 0);
        st.pendingDelete = true;
      } else {
        RemoveLine(st, 0);
      }
      if (st.pendingDelete) EndOfLineAbove(st);
    }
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
  const bool inserts = st.insert && st.line <= st.u;
  if (inserts) {
    const bool fits = GrowOrRefuse(st, [&st, n] {
      if (st.len() < st.col) PadToCursor(st);
      st.current().insert(static_cast<std::size_t>(st.col - 1), static_cast<std::size_t>(n), ' ');
    });
    if (!fits) return;
  }
  st.col += n;
  if (st.m != 0 && st.col >= st.m) {
    CursorDown(st);
    st.col = 1;
    // The row left behind changed too; the reflow alone draws only the new one.
    if (inserts) st.redraw = true;
  }
  st.reflow = true;
}

void OpenEmptyLine(EditState& st) {
  if (st.u >= st.n) {
    ErrorSignal(st);
    return;
  }
  OpenLine(st, 1);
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
  s = std::move(result);
  st.col = from == 1 ? 1 : from + 1;
  if (s.empty()) {
    s = Mark();
    st.redraw = true;
  } else {
    st.reflow = true;
  }
}

void DeleteLine(EditState& st) {
  if (st.line < st.u) {
    RemoveLine(st, 0);
  } else if (st.line == st.u) {
    st.current() = Mark();
    st.u = std::max(st.u - 1, 0);
    EndOfLineAbove(st);
    st.redraw = true;
  } else {
    ErrorSignal(st);
  }
}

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
    NextLineStart(st);
  } else {
    ErrorSignal(st);
  }
}

void Home(EditState& st) {
  const int inner = st.width - 2;
  st.col = st.col > inner ? st.col - (st.width - 3) : 1;
  if (st.shownFrom > 1) st.redraw = true;
}

void PageUp(EditState& st) {
  if (st.line == 1) {
    ErrorSignal(st);
  } else if (st.row != st.firstRow) {
    st.line = std::max(st.line - (st.row - st.firstRow), 1);
    st.row = st.firstRow;
  } else {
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

void ExtendedKey(EditState& st, uint8_t code) {
  switch (code) {
    case scan::Up: CursorUp(st); break;
    case scan::Down:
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
