#include "editor/text_edit.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/display.h"
#include "editor/edit_state.h"
#include "editor/edit_session.h"
#include "editor/keys.h"
#include "editor/reflow.h"
#include "editor/text_model.h"
#include "platform/keycodes.h"
#include "platform/pc.h"
#include "platform/terminal/terminal_signals.h"
#include "services/mouse.h"
#include "services/screen_areas.h"
#include "widgets/key_reader.h"
#include "widgets/widget_input.h"

namespace editor {

namespace {

// ---- Observers and marks ----------------------------------------------------

struct Hooks {
  std::function<void(const EditState&)> observer;
  EditEndings endings;
};
platform::PcState<Hooks> g_hooks;

constexpr uint8_t kInsertBit = 0x80;

void Notify(const EditState& st) {
  const auto& observer = g_hooks.get().observer;
  if (observer) observer(st);
}

// Every element becomes one paragraph; U is the last element with text.
// A line takes the room its text and mark need, not the double that
// growing by one would give it.
void MarkText(EditState& st) {
  for (int i = 1; i <= st.n; ++i) {
    std::string& s = st.text(i);
    if (!s.empty()) st.u = i;
    if (s.size() == s.capacity()) {
      std::string marked;
      marked.reserve(s.size() + 1);
      marked.append(s);
      s = std::move(marked);
    }
    s.push_back(kMark);
  }
}

namespace sig = platform::terminal_signals;

// ---- Keys, exits and handing back -------------------------------------------

// Waits for a key or a pressed button; a key with scan code 0 is dropped.
// False when a held ending signal came first.
bool ReadEvent(EditState& st, int16_t& readerData) {
  MouseShow();
  do ReadKeyMouse(st.ctx, st.key, readerData);
  while (st.ctx.ScanOrCol == 0 && sig::HeldEnding() == 0);
  MouseHide();
  return st.ctx.ScanOrCol != 0;
}

bool IsExit(const EditState& st, const Array<std::string>& exitKeys) {
  if (exitKeys.ubound() < 1) return false;
  if (st.leaveByMouse) return true;
  return IsExitKey(exitKeys, st.key);
}

void StripMarks(EditState& st, int from) {
  for (int i = from; i <= st.n; ++i)
    if (EndsWithMark(st.text(i))) st.text(i).pop_back();
}

// Joins the continued lines of a paragraph to its first line, moving the
// rest of the text up, as RemoveLine would line by line.
void JoinParagraphs(EditState& st) {
  const int inUse = std::min(st.u, st.n);
  int to = 1;
  for (int from = 1; from <= inUse; ++to) {
    std::string s = std::move(st.text(from++));
    // The lines run on as they stand: a word cut at the margin is whole again.
    while (!EndsWithMark(s) && from <= inUse) {
      s += st.text(from++);
      --st.u;
    }
    if (EndsWithMark(s)) s.pop_back();
    st.text(to) = std::move(s);
  }
  for (; to <= inUse; ++to) st.text(to).clear();
  StripMarks(st, inUse + 1);
}

void HandBack(EditState& st) {
  if (st.ctx.EditWidth < 0)
    StripMarks(st, 1);
  else
    JoinParagraphs(st);
}

// The text as it would be handed back now, the editing state untouched.
struct HandedBack {
  Array<std::string> text;
  int inUse = 0;
};

HandedBack HandBackCopy(const EditState& st) {
  HandedBack copy{st.lines, 0};
  EditState view(st.ctx, st.title, copy.text);
  view.n = st.n;
  view.u = st.u;
  HandBack(view);
  copy.inUse = view.u;
  return copy;
}

// ---- Telling a change -------------------------------------------------------

// The text as it would be handed back, the elements one after another and
// where each ends: enough to tell whether the text changed, in a fraction
// of the memory a copy of the lines takes.
struct TextImprint {
  std::string chars;
  std::vector<std::size_t> ends;
};

// A line without its mark.
std::string_view Bare(const std::string& s) {
  return std::string_view(s).substr(0, static_cast<std::size_t>(TextLength(s)));
}

// What HandBack would leave in the elements 1..n, read from the lines as
// they stand: the paragraphs of the lines in use (each continued line joined
// to its first), empty elements up to U, and the lines after U without their
// marks. A negative EditWidth hands every line back as an element of its
// own.
TextImprint ImprintOf(const EditState& st) {
  TextImprint imprint;
  std::size_t chars = 0;
  for (int i = 1; i <= st.n; ++i) chars += Bare(st.lines[i]).size();
  imprint.chars.reserve(chars);
  imprint.ends.reserve(static_cast<std::size_t>(st.n));
  auto end = [&imprint] { imprint.ends.push_back(imprint.chars.size()); };
  int k = 1;
  if (st.ctx.EditWidth >= 0) {
    const int inUse = std::min(st.u, st.n);
    for (int from = 1; from <= inUse; ++k) {
      for (;;) {
        const std::string& s = st.lines[from++];
        imprint.chars.append(Bare(s));
        if (EndsWithMark(s) || from > inUse) break;
      }
      end();
    }
    for (; k <= inUse; ++k) end();
  }
  for (; k <= st.n; ++k) {
    imprint.chars.append(Bare(st.lines[k]));
    end();
  }
  return imprint;
}

// Every element past the lines in use is empty, so this also finds empty
// paragraphs that a cursor move added past the end the same: nothing there
// shows, and nothing changed.
bool SameText(const HandedBack& now, const TextImprint& opened) {
  if (static_cast<std::size_t>(now.text.ubound()) != opened.ends.size()) return false;
  std::size_t from = 0;
  for (int i = 1; i <= now.text.ubound(); ++i) {
    const std::size_t to = opened.ends[static_cast<std::size_t>(i - 1)];
    if (std::string_view(opened.chars).substr(from, to - from) != now.text[i]) return false;
    from = to;
  }
  return true;
}

// ---- Ending signals ---------------------------------------------------------

// Holds the ending signals while the caller has a rescue to run.
class HeldEndings {
 public:
  explicit HeldEndings(bool hold) : previous_(sig::EndingsHeld()) {
    if (hold) sig::HoldEndings(true);
  }
  ~HeldEndings() { sig::HoldEndings(previous_); }
  HeldEndings(const HeldEndings&) = delete;
  HeldEndings& operator=(const HeldEndings&) = delete;

 private:
  bool previous_;
};

// An exit key or the mouse asks to end: the caller may keep the editor open.
bool MayEnd(EditState& st, const TextImprint& opened) {
  const auto& mayEnd = g_hooks.get().endings.mayEnd;
  if (!mayEnd) return true;
  const ScreenContext kept = st.ctx;
  const HandedBack now = HandBackCopy(st);
  if (mayEnd(now.text, now.inUse, !SameText(now, opened))) return true;
  st.ctx = kept;
  return false;
}

// A held ending signal: the caller rescues the text, then the signal ends
// the program at the next poll.
void EndBySignal(EditState& st, const TextImprint& opened) {
  const HandedBack now = HandBackCopy(st);
  g_hooks.get().endings.rescue(now.text, now.inUse, !SameText(now, opened));
  sig::HoldEndings(false);
  platform::pc().refreshInput();
}

}  // namespace

// ---- The editor -------------------------------------------------------------

ScopedEditEndings::ScopedEditEndings(EditEndings endings) : previous_(std::move(g_hooks.get().endings)) {
  g_hooks.get().endings = std::move(endings);
}

ScopedEditEndings::~ScopedEditEndings() { g_hooks.get().endings = std::move(previous_); }

void SetEditObserver(std::function<void(const EditState&)> observer) { g_hooks.get().observer = std::move(observer); }

bool StartEdit(EditState& st) {
  ScreenContext& ctx = st.ctx;
  st.graphic = GraphicVideoMode();
  if (!st.graphic && ctx.WidgetMode == 0) {
    ctx.SaveBlock = 0;
    const int handle = SaveArea(ctx);
    if (handle == -1) {
      ctx.CharOrRow = 256;
      return false;
    }
    st.saveHandle = handle;
  }
  st.insert = (platform::pc().keyboard.shiftByte() & kInsertBit) != 0;
  st.n = st.lines.ubound();
  st.m = std::abs(static_cast<int>(ctx.EditWidth));
  st.width = ctx.RightCol - ctx.LeftCol + 1;
  st.rows = ctx.BottomRow - ctx.TopRow - 1;
  st.firstRow = ctx.TopRow + 1;
  st.lastRow = ctx.BottomRow - 1;
  st.firstCol = ctx.LeftCol + 1;
  st.lastCol = ctx.RightCol - 1;
  if (ctx.BoxStyle != 0) {
    DrawBox(ctx);
    if (!st.title.empty()) DrawTitle(st);
  }
  MarkText(st);
  st.line = 1;
  st.col = 1;
  st.row = st.firstRow;
  st.redraw = true;
  ShowScrollBar(st);
  Reflow(st);
  Notify(st);
  return true;
}

void EditPass(EditState& st) {
  st.reflow = false;
  ActOnKey(st);
  // A cursor left outside the text columns brings the view along.
  if (CursorLeftOfView(st) || CursorRightOfView(st)) st.redraw = true;
  if (st.reflow)
    Reflow(st);
  else if (st.redraw)
    DrawWindow(st);
  Notify(st);
}

void FinishEdit(EditState& st) {
  HandBack(st);
  if (st.saveHandle != 0) {
    ScreenContext restore = st.ctx;
    restore.SaveBlock = static_cast<int16_t>(st.saveHandle);
    restore.Option1 = 0;
    restore.Option2 = 0;
    RestoreArea(restore);
    st.saveHandle = 0;
  }
  st.ctx.LastIndex = static_cast<int16_t>(st.u);
}

}  // namespace editor

void TextEdit(ScreenContext& ctx, const std::string& title, Array<std::string>& lines,
              const Array<std::string>& exitKeys, int16_t& readerData) {
  using namespace editor;
  EditState st(ctx, title, lines);
  st.exitKeys = &exitKeys;
  if (!StartEdit(st)) return;
  const EditEndings& endings = g_hooks.get().endings;
  if (st.lineNCuts > 0 && endings.tooLong) {
    endings.tooLong();
    FinishEdit(st);
    return;
  }
  const bool guarded = endings.mayEnd || endings.rescue;
  const TextImprint opened = guarded ? ImprintOf(st) : TextImprint{};
  const HeldEndings held(static_cast<bool>(endings.rescue));
  for (;;) {
    if (sig::HeldEnding() != 0 && sig::EndingsHeld()) {
      EndBySignal(st, opened);
      break;  // reached only where no backend ends the program
    }
    if (st.pendingDelete) {
      st.key = KeyString(platform::scan::Del, 0);
    } else {
      DrawStatus(st);
      ShowCursor(st);
      if (!ReadEvent(st, readerData)) continue;
      st.leaveByMouse = false;
      if (st.ctx.LeftButton != 0 || st.ctx.RightButton != 0) HandleClick(st);
      if (IsExit(st, exitKeys)) {
        if (MayEnd(st, opened)) break;
        continue;
      }
    }
    EditPass(st);
  }
  FinishEdit(st);
}
