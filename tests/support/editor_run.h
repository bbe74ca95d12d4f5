#pragma once
// One run of TextEdit under random texts, windows, keys and clicks, for the
// editor fuzzer and the editor tests. After every event: no line is empty,
// the last line in use ends with the mark and no mark stands inside a line,
// the lines in use stay within the array, the cursor stays on a text row
// that shows its line and inside the text columns, every text row shows its
// line and the status line the cursor, and the text is what the paragraph
// model gives for the same key at the same place: no character lost, added
// or moved. At the end the handed-back elements are the model's paragraphs,
// and the editor said the text changed exactly when they differ from the
// elements it was given.
//
// Input: four setup bytes (capacity, margin, flags, tab width), the text
// up to a zero byte (lines split at '\n'), then events.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "editor/edit_state.h"
#include "editor/text_edit.h"
#include "platform/keycodes.h"
#include "platform/pc.h"
#include "platform/terminal/scripted_backend.h"
#include "tests/support/editor_oracle.h"
#include "widgets/screen_defaults.h"

namespace editor_run {

namespace detail {

namespace scan = platform::scan;

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool done() const { return at >= size; }
  uint8_t next() { return at < size ? data[at++] : 0; }
};

// An invariant broken or a difference from the model, described.
struct Broken {
  std::string what;
};

[[noreturn]] inline void Fail(const char* what, const editor::EditState& st) {
  std::string out = std::string("invariant broken: ") + what;
  char buf[160];
  std::snprintf(buf, sizeof buf, " (line %d col %d row %d, U %d, N %d, margin %d, insert %d, key", st.line, st.col,
                st.row, st.u, st.n, st.m, st.insert ? 1 : 0);
  out += buf;
  for (char c : st.key) {
    std::snprintf(buf, sizeof buf, " %02x", static_cast<uint8_t>(c));
    out += buf;
  }
  out += ")\n";
  for (int i = 1; i <= st.n && i <= st.u + 1; ++i) {
    std::snprintf(buf, sizeof buf, "  %3d [", i);
    out += buf;
    for (char c : st.lines[i]) {
      if (c >= 32 && c < 127) {
        out += c;
      } else {
        std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<uint8_t>(c));
        out += buf;
      }
    }
    out += "]\n";
  }
  throw Broken{out};
}

// Every text row shows its line from the first shown column on, the mark as
// character 255, and nothing past the lines in use; the status line names
// the cursor as it stood when the editor last waited for a key.
inline void CheckScreen(const editor::EditState& st, int statusLine, int statusCol) {
  if (st.shownFrom < 1) Fail("no drawing", st);
  if (st.line - (st.row - st.firstRow) != st.firstShown) Fail("cursor row does not show its line", st);
  if (st.screenColumn() < st.firstCol || st.screenColumn() > st.lastCol) Fail("cursor outside the text columns", st);
  const platform::Video& video = platform::pc().video;
  const int width = st.lastCol - st.firstCol + 1;
  for (int row = st.firstRow; row <= st.lastRow; ++row) {
    const int ln = st.firstShown + (row - st.firstRow);
    std::string want(static_cast<std::size_t>(width), ' ');
    if (ln <= st.u) {
      const std::string& s = st.lines[ln];
      for (int c = 0; c < width; ++c) {
        const std::size_t at = static_cast<std::size_t>(st.shownFrom - 1 + c);
        if (at < s.size()) want[static_cast<std::size_t>(c)] = s[at];
      }
    }
    for (int c = 0; c < width; ++c) {
      // The drawn block of a graphic screen stands on the cursor's cell.
      if (st.graphic && row == st.cursorCellRow && st.firstCol + c == st.cursorCellCol) continue;
      if (video.at(row, st.firstCol + c).ch != static_cast<uint8_t>(want[static_cast<std::size_t>(c)]))
        Fail("a text row differs from its line", st);
    }
  }
  if (statusLine == 0 || st.width < 20) return;
  const std::string status = "Row " + std::to_string(statusLine) + " Col " + std::to_string(statusCol);
  const int at = st.firstCol + 2;  // after the left piece, or the blank that stands for it
  for (std::size_t i = 0; i < status.size() && at + static_cast<int>(i) <= 80; ++i)
    if (video.at(st.lastRow + 1, at + static_cast<int>(i)).ch != static_cast<uint8_t>(status[i]))
      Fail("the status line differs from the cursor", st);
}

// After every pass: the structure of the lines, the screen, then the
// paragraph model.
class Checker {
 public:
  explicit Checker(std::vector<std::string> elements) : model_(std::move(elements)) {}

  void operator()(const editor::EditState& st) {
    if (st.u < 1 || st.u > st.n) Fail("U outside 1..N", st);
    if (st.line < 1 || st.line > st.n || st.col < 1) Fail("cursor outside the text", st);
    if (st.row < st.firstRow || st.row > st.lastRow) Fail("cursor outside the text rows", st);
    if (st.line - (st.row - st.firstRow) < 1) Fail("cursor row below its line", st);
    for (int i = 1; i <= st.n; ++i) {
      const std::string& s = st.lines[i];
      if (s.empty()) Fail("empty line", st);
      if (s.find(editor::kMark) < s.size() - 1) Fail("mark inside a line", st);
      if (i > st.u && s.find_first_not_of(std::string{' ', editor::kMark}) != std::string::npos)
        Fail("text after the lines in use", st);
    }
    if (st.lines[st.u].back() != editor::kMark) Fail("last line in use without its mark", st);
    CheckScreen(st, statusLine_, statusCol_);
    // The next pass draws the status line before it waits, unless it is the
    // Del that Backspace handed on.
    if (!st.pendingDelete) statusLine_ = st.line, statusCol_ = st.col;
    model_(st);
    if (!model_.failure().empty()) throw Broken{model_.failure()};
  }

  const paragraph_model::Text& text() const { return model_.text(); }

 private:
  editor_oracle::ModelChecker model_;
  int statusLine_ = 0, statusCol_ = 0;
};

inline void QueueKey(platform::ScriptedBackend& b, uint8_t scanCode, uint8_t ch, uint8_t shift = 0) {
  b.key(platform::Key{scanCode, ch, shift});
}

inline void QueueChar(platform::ScriptedBackend& b, uint8_t ch) { QueueKey(b, platform::ScanCodeOfChar(ch), ch); }

inline void QueueEvent(platform::ScriptedBackend& b, Reader& in) {
  constexpr uint8_t kNamed[][2] = {
      {scan::Enter, 13}, {scan::Backspace, 8}, {scan::Tab, 9}, {49, 14}, {20, 20}, {21, 25},
      {scan::Up, 0}, {scan::Down, 0}, {scan::Left, 0}, {scan::Right, 0}, {scan::Home, 0}, {scan::End, 0},
      {scan::PgUp, 0}, {scan::PgDn, 0}, {scan::Ins, 0}, {scan::Del, 0}, {scan::CtrlLeft, 0},
      {scan::CtrlRight, 0}, {scan::CtrlEnd, 0}, {scan::CtrlHome, 0},
  };
  constexpr int kNamedCount = sizeof kNamed / sizeof kNamed[0];
  const uint8_t op = in.next() % 40;
  if (op < kNamedCount) {
    QueueKey(b, kNamed[op][0], kNamed[op][1]);
  } else if (op == 20) {
    QueueChar(b, static_cast<uint8_t>(32 + in.next() % 223));
  } else if (op == 21 || op == 22) {
    const int row = 1 + in.next() % 25, col = 1 + in.next() % 80;
    b.mouseDown(1, row, col);
    if (op == 22) {
      b.wait(40);  // a held press: the scroll bar follows it
      b.mouseMove(1 + in.next() % 25, col);
    }
    b.mouseUp(1);
  } else if (op == 23) {
    if (in.next() % 8 == 0) {
      b.mouseDown(2, 10, 10);
      b.mouseUp(2);
    }
  } else if (op == 24) {
    QueueKey(b, 0, 'q');
  } else {
    static constexpr char kTyped[] = "aeiou tnrs-:_.,";
    QueueChar(b, static_cast<uint8_t>(kTyped[(op - 25) % (sizeof kTyped - 1)]));
  }
}

inline void Window(ScreenContext& ctx, int kind) {
  static constexpr int16_t kWindows[][4] = {{1, 1, 25, 80}, {3, 10, 20, 60}, {5, 30, 9, 49}, {2, 2, 4, 8}};
  const auto& w = kWindows[kind];
  ctx.TopRow = w[0], ctx.LeftCol = w[1], ctx.BottomRow = w[2], ctx.RightCol = w[3];
}

}  // namespace detail

// Runs TextEdit on one input; "" when every check held, else what broke.
// `carry` picks one of the reflow's known-wrong cursor carries, which the
// checks must catch.
inline std::string RunInput(const uint8_t* data, size_t size,
                            editor::CarryForTests carry = editor::CarryForTests::Sound) {
  using namespace detail;
  Reader in{data, size};
  const int capacity = 1 + in.next() % 40;
  const int editWidth = static_cast<int>(in.next() % 100) - 25;
  const uint8_t flags = in.next();
  const int tabWidth = 1 + in.next() % 10;

  Array<std::string> lines(capacity);
  int element = 1;
  while (!in.done()) {
    const uint8_t c = in.next();
    if (c == 0) break;
    if (c == '\n') {
      if (++element > capacity) break;
      continue;
    }
    if (element <= capacity) lines[element].push_back(static_cast<char>(c == 255 ? 'x' : c));
  }

  auto owned = std::make_unique<platform::ScriptedBackend>(platform::ScriptedOptions{});
  platform::ScriptedBackend& backend = *owned;
  platform::PcInstallation installation(std::move(owned));
  backend.attach(installation.get());
  editor::SetCarryForTests(carry);
  if (flags & 0x04) installation.get().video.mode = 0x12;
  if (flags & 0x01) installation.get().keyboard.setToggles(platform::kInsertOn | platform::kNumLock);

  int events = 0;
  while (!in.done() && events++ < 400) QueueEvent(backend, in);
  QueueKey(backend, scan::Esc, 27);

  ScreenContext ctx;
  InitScreenAndMouse(ctx);
  Window(ctx, (flags >> 6) & 3);
  ctx.BoxStyle = static_cast<int16_t>((flags >> 3) & 7);
  ctx.EditWidth = static_cast<int16_t>(editWidth);
  ctx.TabWidth = static_cast<int16_t>(tabWidth);
  ctx.ExitOnOutside = (flags & 0x02) ? -1 : 0;

  std::vector<std::string> start(lines.raw().begin() + 1, lines.raw().end());
  auto checker = std::make_shared<Checker>(start);
  int cutAtStart = -1;  // line N cuts of the first reflow: the text opened with is then not `start`
  editor::SetEditObserver([checker, &cutAtStart](const editor::EditState& st) {
    if (cutAtStart < 0) cutAtStart = st.lineNCuts;
    (*checker)(st);
  });
  // Every ending is let through; the last one tells whether the text changed.
  int endings = 0;
  bool saidChanged = false;
  editor::EditEndings asked;
  asked.mayEnd = [&endings, &saidChanged](const Array<std::string>&, int, bool changed) {
    ++endings;
    saidChanged = changed;
    return true;
  };
  const editor::ScopedEditEndings askedHere(std::move(asked));
  Array<std::string> exitKeys{std::string(1, '\x1b'), std::string{'\0', static_cast<char>(scan::F1)}};
  int16_t readerData = 0;
  struct Unobserve {
    ~Unobserve() { editor::SetEditObserver({}); }
  } unobserve;
  try {
    TextEdit(ctx, "Fuzz", lines, exitKeys, readerData);
  } catch (const platform::ScriptExhausted&) {
    return {};  // the editor was still waiting for input
  } catch (const Broken& broken) {
    return broken.what;
  }
  for (int i = 1; i <= capacity; ++i)
    if (lines[i].find(editor::kMark) != std::string::npos) return "a mark handed back";
  if (ctx.LastIndex < 1 || ctx.LastIndex > capacity) return "LastIndex outside 1..N";
  // Joined back, each element is one paragraph of the text as last edited.
  if (editWidth >= 0) {
    const paragraph_model::Text& want = checker->text();
    bool same = static_cast<int>(want.size()) == ctx.LastIndex;
    for (int i = 1; same && i <= ctx.LastIndex; ++i) same = lines[i] == want[static_cast<std::size_t>(i - 1)];
    for (int i = ctx.LastIndex + 1; same && i <= capacity; ++i) same = lines[i].empty();
    if (!same) return "handed-back text differs from the model";
  }
  // Handed back by paragraphs and not cut at the start, the text opened
  // with is the elements as given.
  if (editWidth >= 0 && endings > 0 && cutAtStart == 0) {
    const bool changed = !std::equal(start.begin(), start.end(), lines.raw().begin() + 1);
    if (saidChanged != changed)
      return changed ? "a changed text reported unchanged" : "an unchanged text reported changed";
  }
  return {};
}

}  // namespace editor_run
