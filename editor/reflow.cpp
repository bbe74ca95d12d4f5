#include "editor/reflow.h"

#include <algorithm>

#include "editor/display.h"
#include "editor/text_model.h"
#include "platform/pc.h"

namespace editor {

namespace {

platform::PcState<CarryForTests> g_carry;

enum class Step { Go, Stop };

// ---- Cutting and moving lines -----------------------------------------------

// Line n, the last of the array, has no line below: it is cut at the margin.
Step CutLastLine(EditState& st, int i) {
  std::string& s = st.text(i);
  if (TextLength(s) > st.m) ++st.lineNCuts;
  s.resize(static_cast<std::size_t>(std::min(TextLength(s), st.m)));
  s.push_back(kMark);
  st.redraw = true;
  if (!st.undoCut) ErrorSignal(st);
  return Step::Stop;
}

// A line opened or removed above the cursor's line moves that line: the
// cursor goes with it, on the screen too.
void FollowLine(EditState& st, int by) {
  st.line += by;
  st.row += by;
  if (st.row < st.firstRow || st.row > st.lastRow) {
    st.row = std::clamp(st.row, st.firstRow, st.lastRow);
    st.redraw = true;
  }
}

// The highest position from m down whose character is a break character (a
// position beyond the end counts as one); 0 when the word must be cut.
int BreakPosition(const std::string& s, int m) {
  const int len = static_cast<int>(s.size());
  for (int p = m; p >= 1; --p)
    if (p > len || IsBreakChar(s[static_cast<std::size_t>(p - 1)])) return p;
  return 0;
}

// Moves the first q characters of line i+1 up to the end of line i.
void TakeUp(EditState& st, int i, int q) {
  std::string& s = st.text(i);
  const int wrongGap = g_carry.get() == CarryForTests::PullUpLessGap && !IsBreakChar(s.back()) ? 1 : 0;
  std::string& next = st.text(i + 1);
  const int joinedAt = static_cast<int>(s.size());  // line i+1's column 1 lands after this
  s.append(next, 0, static_cast<std::size_t>(q));
  next.erase(0, static_cast<std::size_t>(q));
  st.redraw = true;
  const bool takenWhole = next.empty();
  if (takenWhole) {
    next.push_back(kMark);
    MoveLinesUp(st, i + 1, std::max(i + 1, std::min(st.n, st.u)));
    st.u = std::max(st.u - 1, 0);
    if (st.line > i + 1) FollowLine(st, -1);
  }
  // The cursor keeps its character: up with it, or left by what went up.
  // A line taken whole takes the cursor along even from beyond its end.
  if (st.line == i + 1) {
    if (q >= st.col || takenWhole) {
      st.col = joinedAt + st.col;
      CursorUp(st);
    } else {
      st.col = std::max(st.col - q - wrongGap, 1);
    }
  }
}

// ---- Words split across lines -----------------------------------------------

// A continued line that ends inside a word: the word runs on in the next
// line (an edit took the blank between them, or the word is longer than the
// margin and was cut).
bool EndsInsideWord(const std::string& s, const std::string& next) {
  return !s.empty() && !IsBreakChar(s.back()) && !next.empty() && next[0] != ' ' && next[0] != kMark;
}

// Puts a word that runs across the end of line i on one line again: down
// with its start when line i has a break before it; a word longer than the
// margin fills line i up to the margin, as its cut did.
void MendSplitWord(EditState& st, int i) {
  std::string& s = st.text(i);
  const int len = static_cast<int>(s.size());
  int lastBreak = 0;
  for (int p = len; p >= 1 && lastBreak == 0; --p)
    if (IsBreakChar(s[static_cast<std::size_t>(p - 1)])) lastBreak = p;
  if (lastBreak != 0) {
    std::string start = s.substr(static_cast<std::size_t>(lastBreak));
    s.resize(static_cast<std::size_t>(lastBreak));
    st.text(i + 1).insert(0, start);
    st.redraw = true;
    if (st.line == i + 1) {
      st.col += static_cast<int>(start.size());
    } else if (st.line == i && st.col > lastBreak) {
      const int col = st.col - lastBreak;
      CursorDown(st);
      st.col = col;
    }
    return;
  }
  const std::string& next = st.text(i + 1);
  const int room = st.m - len;
  if (room <= 0) return;  // a cut: the word goes on in the next line
  int run = 0;
  const int nextText = TextLength(next);
  while (run < nextText && run < room && !IsBreakChar(next[static_cast<std::size_t>(run)])) ++run;
  // The break character that ends the word comes up with it, so that the
  // line ends after it.
  if (run < nextText && run < room) ++run;
  // The whole rest of the line fits: its mark comes along.
  if (run == nextText) run = static_cast<int>(next.size());
  if (run > 0) TakeUp(st, i, run);
}

// ---- Pushing down and pulling up --------------------------------------------

Step PushDown(EditState& st, int i) {
  if (i >= st.n) return CutLastLine(st, i);
  std::string& s = st.text(i);
  const int len = static_cast<int>(s.size());
  const int found = BreakPosition(s, st.m);
  const int keep = found != 0 ? found : st.m;
  // A line no longer than that fits as it is: nothing moves, not even the
  // last character of a word that fills the line (the cursor moves on by
  // itself).
  if (len <= keep) {
    // Nothing to push; a word that an edit joined across the line end is
    // still put on one line.
    if (EndsInsideWord(s, st.text(i + 1)) && !EndsWithMark(s)) MendSplitWord(st, i);
    return Step::Go;
  }
  std::string rest = s.substr(static_cast<std::size_t>(keep));
  const char c = rest.back();
  // Line n is cut at the margin when it grows beyond it. While editing, text
  // that stands in the lines above is not the growth of line n: a rest that
  // would pass the margin there stays where it is, and its line longer than
  // the margin. (The first reflow still cuts, so that the caller can tell a
  // text too long for the lines.)
  const int landing = TextLength(rest) + (c == kMark ? 0 : TextLength(st.text(i + 1)));
  const bool wouldBeCut = st.firstReflowDone && i + 1 == st.n && landing > st.m;
  if (c == kMark || wouldBeCut) {
    // The rest closes the paragraph and needs a line of its own. With every
    // line in use there is none: the line stays longer than the margin.
    if (st.u >= st.n || wouldBeCut) {
      // A line that fits stays as it is; only a longer one needs the line.
      // The lines below still get their own reflow.
      if (TextLength(s) > st.m) st.noFreeLine = true;
      return Step::Go;
    }
    s.resize(static_cast<std::size_t>(keep));
    MoveLinesDown(st, i + 1, st.u + 1);
    st.text(i + 1) = std::move(rest);
    ++st.u;
    // The cursor's line moves down with the lines in use; below them it
    // keeps its place.
    if (st.line > i && st.line < st.u) FollowLine(st, +1);
  } else {
    // The rest goes on in the next line as it stood: a word cut at the
    // margin is one word again there, and no blank comes between.
    s.resize(static_cast<std::size_t>(keep));
    st.text(i + 1).insert(0, rest);
    // The cursor's character in that line moves right by what came in front.
    if (st.line == i + 1) st.col += static_cast<int>(rest.size());
  }
  st.redraw = true;
  // The cursor goes down only with its own character; on the break
  // character that stays behind it stays too (moving on is the caller's).
  const bool offBreak = g_carry.get() == CarryForTests::PushDownOffBreak && st.col == keep;
  if (i == st.line && (st.col > keep || offBreak)) {
    const int col = offBreak ? 1 : st.col - keep;
    CursorDown(st);
    st.col = col;
  }
  return Step::Go;
}

int PullAmount(const std::string& next, int room) {
  if (TextLength(next) <= room) return static_cast<int>(next.size());
  const int len = static_cast<int>(next.size());
  // The end of a run of blanks and hyphens; beyond the line's end counts as
  // a break character, so the last character never qualifies.
  for (int q = std::min(room + 1, len - 1); q >= 1; --q)
    if (IsBreakChar(next[static_cast<std::size_t>(q - 1)]) && !IsBreakChar(next[static_cast<std::size_t>(q)])) return q;
  return 0;
}

void PullUp(EditState& st, int i) {
  if (i >= st.n) return;
  std::string& s = st.text(i);
  if (s.empty() || EndsWithMark(s)) return;
  std::string& next = st.text(i + 1);
  if (EndsInsideWord(s, next)) {
    MendSplitWord(st, i);
    return;
  }
  if (IsKeepEndChar(s.back())) return;
  // The line end is a break: after a blank or hyphen, or before a blank. No
  // blank is ever put between the lines; the text runs on as it stands.
  const int room = st.m - static_cast<int>(s.size()) - 1;
  if (room <= 0) return;
  const int q = PullAmount(next, room);
  if (q == 0) return;
  TakeUp(st, i, q);
}

// ---- The reflow -------------------------------------------------------------

void ReflowLines(EditState& st) {
  int i = std::max(st.line - 1, 1);
  if (BeginsWithMark(st.text(i))) ++i;
  for (; i <= st.n; ++i) {
    if (st.firstReflowDone && BeginsWithMark(st.text(i))) break;
    if (TextLength(st.text(i)) > st.m || (i == st.line && st.col >= st.m)) {
      if (PushDown(st, i) == Step::Stop) break;
    } else {
      PullUp(st, i);
    }
    // A line taken up whole may bring a word that runs on into the line
    // after it: that word too goes on one line.
    for (int again = 0; again < 2 && i < st.n && !EndsWithMark(st.text(i)) &&
                        EndsInsideWord(st.text(i), st.text(i + 1));
         ++again)
      MendSplitWord(st, i);
    if (st.u < i) break;
    // A paragraph's last line that fits ends the work: the lines below
    // belong to paragraphs this change did not touch.
    const std::string& done = st.text(i);
    if (st.firstReflowDone && i >= st.line && !done.empty() && done.back() == kMark && TextLength(done) <= st.m) break;
  }
  st.u = std::min(st.u, st.n);
}

}  // namespace

void SetCarryForTests(CarryForTests carry) { g_carry.get() = carry; }

void Reflow(EditState& st) {
  st.noFreeLine = false;
  if (st.m != 0) ReflowLines(st);
  st.firstReflowDone = true;
  if (st.noFreeLine && !st.undoWhenFull) ErrorSignal(st);
  DrawWindow(st);
}

bool GrowOrRefuse(EditState& st, const std::function<void()>& grow, bool mayCutLineN) {
  if ((st.u < st.n && mayCutLineN) || st.m == 0) {
    grow();
    Reflow(st);
    return true;
  }
  // Every line is in use, or line N must not be cut: record what the change
  // does to the lines, in case the reflow finds no line for the end of the
  // paragraph or would cut line N at the margin.
  const int line = st.line, col = st.col, row = st.row, u = st.u, cuts = st.lineNCuts;
  BeginRecord(st.record, st.lines);
  st.undoWhenFull = true;
  st.undoCut = !mayCutLineN;
  grow();
  Reflow(st);
  st.undoWhenFull = false;
  st.undoCut = false;
  if (!st.noFreeLine && st.lineNCuts == cuts) {
    EndRecord(st.record);
    return true;
  }
  UndoLines(st.record, st.lines);
  st.line = line, st.col = col, st.row = row, st.u = u, st.lineNCuts = cuts;
  st.redraw = true;  // the rows show the refused text
  DrawWindow(st);
  ErrorSignal(st);
  return false;
}

}  // namespace editor
