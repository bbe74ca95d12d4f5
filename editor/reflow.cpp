#include "editor/reflow.h"

#include <algorithm>

#include "editor/display.h"
#include "editor/text_model.h"

namespace editor {

namespace {

enum class Step { Go, Stop };

// Line n, the last of the array, has no line below: it is cut at the margin.
Step CutLastLine(EditState& st, int i) {
  std::string& s = st.text(i);
  if (TextLength(s) > st.m) ++st.lineNCuts;
  s.resize(static_cast<std::size_t>(std::min(TextLength(s), st.m)));
  s.push_back(kMark);
  st.redraw = true;
  ErrorSignal();
  return Step::Stop;
}

int BreakPosition(const std::string& s, int m) {
  const int len = static_cast<int>(s.size());
  for (int p = m; p >= 1; --p)
    if (p > len || IsBreakChar(s[static_cast<std::size_t>(p - 1)])) return p;
  return m;
}

Step PushDown(EditState& st, int i) {
  if (i >= st.n) return CutLastLine(st, i);
  std::string& s = st.text(i);
  const int len = static_cast<int>(s.size());
  const int p = BreakPosition(s, st.m);
  // A line no longer than p gives up its last character; it is not kept
  // twice. A line is never moved down whole (a mark alone would make one
  // empty paragraph after another).
  const int keep = len > p ? p : p - 1;
  if (keep == 0 || keep >= len) return Step::Go;
  std::string rest = s.substr(static_cast<std::size_t>(keep));
  const char c = rest.back();
  if (c == kMark) {
    // The rest closes the paragraph and needs a line of its own. With every
    // line in use there is none: the line stays longer than the margin.
    if (st.u >= st.n) {
      ErrorSignal();
      return Step::Stop;
    }
    s.resize(static_cast<std::size_t>(keep));
    MoveLinesDown(st, i + 1, st.u + 1);
    st.text(i + 1) = std::move(rest);
    ++st.u;
  } else {
    s.resize(static_cast<std::size_t>(keep));
    if (!IsBreakChar(c) && rest.size() > 1) rest.push_back(' ');
    st.text(i + 1).insert(0, rest);
  }
  st.redraw = true;
  if (i == st.line && p <= st.col) {
    const int col = st.col - p + (p == st.col ? 1 : 0);
    CursorDown(st);
    st.col = std::max(col, 1);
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
  if (s.empty() || IsKeepEndChar(s.back())) return;
  const bool needsGap = !IsBreakChar(s.back());
  const int gap = needsGap ? 1 : 0;
  const int room = st.m - static_cast<int>(s.size()) - 1 - gap;
  if (room <= 0) return;
  std::string& next = st.text(i + 1);
  const int q = PullAmount(next, room);
  if (q == 0) return;
  if (needsGap) s.push_back(' ');
  s.append(next, 0, static_cast<std::size_t>(q));
  next.erase(0, static_cast<std::size_t>(q));
  st.redraw = true;
  if (next.empty()) {
    next.push_back(kMark);
    MoveLinesUp(st, i + 1, std::max(i + 1, std::min(st.n, st.u)));
    st.u = std::max(st.u - 1, 0);
  }
  if (st.line == i + 1) {
    if (q >= st.col) {
      st.col = std::max(static_cast<int>(s.size()) - q + st.col, 1);
      CursorUp(st);
    } else {
      st.col = std::max(st.col - q - gap, 1);
    }
  }
}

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
    if (st.u < i) break;
    // A paragraph's last line that fits ends the work: the lines below
    // belong to paragraphs this change did not touch.
    const std::string& done = st.text(i);
    if (st.firstReflowDone && i >= st.line && !done.empty() && done.back() == kMark && TextLength(done) <= st.m) break;
  }
  st.u = std::min(st.u, st.n);
}

}  // namespace

void Reflow(EditState& st) {
  if (st.m != 0) ReflowLines(st);
  st.firstReflowDone = true;
  DrawWindow(st);
}

}  // namespace editor
