// penwright-keys: shows what the program receives for every key and mouse
// action, for tests and for reporting terminal problems. Each event gets a
// numbered line; two ESCs in a row end it.
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

#include "platform/keycodes.h"
#include "platform/pc.h"
#include "platform/terminal/terminal_main.h"
#include "services/mouse.h"
#include "services/screen_areas.h"
#include "services/screen_context.h"
#include "widgets/key_reader.h"
#include "widgets/screen_defaults.h"

namespace {

// Rows 5 to 22 hold the log, so 22 - 5 + 1 = 18 events show at once. Rows 1 to 3 and the mouse row
// must stay outside this range, because adding an event repaints it.
constexpr int kFirstLogRow = 5;
constexpr int kLastLogRow = 22;
constexpr int kMouseRow = 24;
constexpr uint8_t kScreenAttr = 0x07;
constexpr uint8_t kTitleAttr = 0x70;

// The unsigned loop variable keeps codes above 127 positive: byte 0xE9 prints as 233, not -23.
// Bytes 0 and 72 give "0,72".
std::string KeyStringText(const std::string& key) {
  std::string out;
  for (unsigned char c : key) {
    if (!out.empty()) out += ',';
    out += std::to_string(c);
  }
  return out;
}

// Filling up to the full screen width wipes what a longer text left on the row; a text that is too
// long is cut there.
std::string Padded(std::string text) {
  text.resize(platform::kScreenCols, ' ');
  return text;
}

class KeyLog {
 public:
  void add(const std::string& line) {
    ++count_;
    std::string entry = "#";
    entry += std::to_string(count_);
    entry += ' ';
    entry += line;
    lines_.push_back(std::move(entry));
    while (lines_.size() > static_cast<std::size_t>(kLastLogRow - kFirstLogRow + 1)) lines_.pop_front();
    // Every kept line is repainted because all of them move up once the log is full: after event
    // 20 the rows show #3 to #20.
    int row = kFirstLogRow;
    for (const std::string& l : lines_) PrintAtAttr(Padded(l), row++, 1, kScreenAttr);
  }

 private:
  std::deque<std::string> lines_;
  int count_ = 0;
};

std::string MouseText(int buttons, int row, int col) {
  char text[80];
  std::snprintf(text, sizeof text, "mouse buttons=%d row=%d col=%d", buttons, row, col);
  return text;
}

// The Insert toggle of the shift byte, which every Ins key flips.
void ShowInsertState() {
  const bool on = (platform::pc().keyboard.toggles() & platform::kInsertOn) != 0;
  // The blank after "on" makes both texts equally long, so the last "f" of "off" does not stay
  // behind.
  PrintAtAttr(on ? "insert=on " : "insert=off", 3, 20, kScreenAttr);
}

void RunKeys() {
  ScreenContext ctx;
  InitScreenAndMouse(ctx);
  ClearScreen(kScreenAttr);
  HideCursor();
  PrintAtAttr(Padded(" penwright-keys: press keys or use the mouse; ESC twice in a row ends"), 1, 1, kTitleAttr);
  const char* term = std::getenv("TERM");
  PrintAtAttr(std::string("TERM=") + (term != nullptr ? term : "") +
                  (ctx.DisplayKind == kMonoDisplay ? "  display: monochrome" : "  display: colour"),
              2, 1, kScreenAttr);
  PrintAtAttr(ctx.MouseButtons != 0 ? "mouse: present" : "mouse: none", 3, 1, kScreenAttr);
  ShowInsertState();
  KeyLog log;
  bool lastWasEsc = false;
  int shownButtons = 0, shownRow = 0, shownCol = 0;
  PrintAtAttr(Padded(MouseText(0, 1, 1)), kMouseRow, 1, kScreenAttr);
  for (;;) {
    // A fresh, empty string for each pass: if it is still empty after the read, no key came and
    // the mouse is looked at instead.
    std::string key;
    ReadKeyMouse(ctx, key, 0);
    if (!key.empty()) {
      char text[96];
      std::snprintf(text, sizeof text, "scan=%d char=%d shift=%d key=%s", ctx.ScanOrCol, ctx.CharOrRow,
                    ctx.ShiftState, KeyStringText(key).c_str());
      log.add(text);
      ShowInsertState();
      const bool esc = key == "\x1b";
      if (esc && lastWasEsc) break;
      // Only keys change this flag, so mouse events between two ESCs do not break the pair, while
      // another key does.
      lastWasEsc = esc;
      continue;
    }
    // The mouse is read into a copy, so its row and column do not overwrite the event fields in
    // ctx.
    ScreenContext m = ctx;
    const int buttons = MouseRead(m);
    // A change of buttons counts at once, a change of position only while a button is down;
    // otherwise moving the mouse would flood the log.
    if (buttons != shownButtons || ((buttons != 0) && (m.CharOrRow != shownRow || m.ScanOrCol != shownCol))) {
      shownButtons = buttons, shownRow = m.CharOrRow, shownCol = m.ScanOrCol;
      PrintAtAttr(Padded(MouseText(buttons, shownRow, shownCol)), kMouseRow, 1, kScreenAttr);
      if (ctx.MouseButtons != 0) log.add(MouseText(buttons, shownRow, shownCol));
    }
  }
  ClearScreen(kScreenAttr);
}

}  // namespace

int main() {
  return platform::RunOnTerminal("penwright-keys", [] {
    RunKeys();
    return 0;
  });
}
