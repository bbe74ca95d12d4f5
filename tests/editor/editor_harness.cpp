/*
 * Turns key scripts into session input, runs TextEdit over a given text and gathers the result for
 * the tests to compare. A script is queued in full before the editor starts, with an ESC behind it
 * so that editing ends even if the script does not end it. While the editor runs, an observer
 * overwrites the same Outcome fields on each pass, so they end up holding the last pass. The table
 * check is built on this runner and compares only the edited lines and the cursor.
 */
#include "tests/editor/editor_harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <stdexcept>

#include "editor/text_edit.h"
#include "widgets/screen_defaults.h"

namespace editor_testing {

using testing_support::NamedKey;
using testing_support::Session;

namespace {

// The transparent comparator lets find() take a string_view without building a string.
const std::map<std::string, NamedKey, std::less<>>& Names() {
  using namespace testing_support;
  static const std::map<std::string, NamedKey, std::less<>> names = {
      {"Enter", Enter},       {"BS", Backspace},      {"Tab", Tab},         {"Del", Del},
      {"Ins", Ins},           {"Up", Up},             {"Down", Down},       {"Left", Left},
      {"Right", Right},       {"Home", Home},         {"End", End},         {"PgUp", PgUp},
      {"PgDn", PgDn},         {"CtrlLeft", CtrlLeft}, {"CtrlRight", CtrlRight}, {"CtrlEnd", CtrlEnd},
      {"CtrlHome", CtrlHome}, {"Esc", Esc},           {"F1", F1},           {"^N", Ctrl('n')},
      {"^T", Ctrl('t')},      {"^Y", Ctrl('y')},      {"^V", Ctrl('v')},
  };
  return names;
}

}  // namespace

void QueueKeys(Session& s, std::string_view keys) {
  while (!keys.empty()) {
    if (keys[0] == '{') {
      const auto end = keys.find('}');
      const auto name = keys.substr(1, end - 1);
      int row = 0, col = 0;
      // sscanf needs a terminated string, hence the copy; a result of 2 means that both numbers
      // were read.
      if (std::sscanf(std::string(name).c_str(), "click:%d,%d", &row, &col) == 2) {
        s.click(row, col);
        keys.remove_prefix(end + 1);
        continue;
      }
      if (std::sscanf(std::string(name).c_str(), "hold:%d,%d", &row, &col) == 2) {
        s.mouseDown(row, col).wait(50).mouseUp();
        keys.remove_prefix(end + 1);
        continue;
      }
      if (std::sscanf(std::string(name).c_str(), "rclick:%d,%d", &row, &col) == 2) {
        s.click(row, col, 2);
        keys.remove_prefix(end + 1);
        continue;
      }
      const auto found = Names().find(name);
      if (end == std::string_view::npos || found == Names().end())
        throw std::invalid_argument("unknown key name in " + std::string(keys));
      s.key(found->second);
      keys.remove_prefix(end + 1);
    } else {
      s.type(keys.substr(0, 1));
      keys.remove_prefix(1);
    }
  }
}

ScreenContext LetterWindow(int editWidth) {
  ScreenContext ctx;
  InitScreenAndMouse(ctx);
  ctx.TopRow = 1;
  ctx.LeftCol = 1;
  ctx.BottomRow = 25;
  ctx.RightCol = 80;
  ctx.BoxStyle = 4;
  ctx.EditWidth = static_cast<int16_t>(editWidth);
  ctx.TextAttr = 14;
  ctx.ExitOnOutside = -1;
  ctx.WidgetMode = 0;
  return ctx;
}

// A real '$' in a text would look the same as a mark here.
std::string Shown(const std::string& line) {
  std::string out = line;
  for (char& c : out)
    if (c == editor::kMark) c = '$';
  return out;
}

Outcome RunEditor(Session& s, const EditRun& run, std::string_view keys,
                  const std::function<void(ScreenContext&)>& adjust) {
  Outcome out;
  const int n = run.capacity != 0 ? run.capacity : static_cast<int>(run.text.size()) + 10;
  out.handedBack = Array<std::string>(n);
  // The vector counts from 0 and the array from 1; texts beyond the capacity are dropped.
  for (std::size_t i = 0; i < run.text.size() && static_cast<int>(i) < n; ++i)
    out.handedBack[static_cast<int>(i) + 1] = run.text[i];
  // The bit is only set, so overtype relies on the session starting with it clear.
  if (run.insert) s.pc().keyboard.setToggles(s.pc().keyboard.toggles() | 0x80);
  QueueKeys(s, keys);
  s.key(testing_support::Esc);
  editor::SetEditObserver([&out, &run](const editor::EditState& st) {
    if (run.watch) run.watch(st);
    out.editing.clear();
    for (int i = 1; i <= st.u; ++i) out.editing.push_back(Shown(st.lines[i]));
    out.line = st.line;
    out.col = st.col;
    out.u = st.u;
    out.firstShown = st.firstShown;
    out.shownFrom = st.shownFrom;
    out.row = st.row;
    out.refusals = st.refusals;
  });
  out.returned = s.run([&] {
    ScreenContext ctx = LetterWindow(run.editWidth);
    if (adjust) adjust(ctx);
    // The second key is two bytes, NUL and 0x3b (F1); the braces keep the NUL, at which a C string
    // would end.
    Array<std::string> exitKeys{std::string(1, '\x1b'), std::string{'\0', '\x3b'}};
    int16_t readerData = 0;
    const int64_t start = s.pc().monotonicMs();
    TextEdit(ctx, "Letter", out.handedBack, exitKeys, readerData);
    out.elapsedMs = s.pc().monotonicMs() - start;
    out.ctx = ctx;
  });
  // The observer refers to the local `out` and to `run`, so it must be gone before they are.
  editor::SetEditObserver({});
  return out;
}

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

void check(const Case& c) {
  SCOPED_TRACE(std::string(c.name) + ": keys " + c.keys);
  Session s;
  Outcome out = RunEditor(s, EditRun{c.before, c.capacity, c.editWidth, c.insert}, c.keys);
  // Leaves the function at once, so an editor that never returned is not compared as well.
  ASSERT_TRUE(out.returned);
  EXPECT_EQ(out.editing, c.after);
  EXPECT_EQ(out.line, c.line);
  EXPECT_EQ(out.col, c.col);
}

}  // namespace editor_testing
