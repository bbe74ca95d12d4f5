// penwright-widget-demo: runs the menu bar and the list box in a real
// terminal for the real-terminal tests. Each call's result is shown on row
// 12; then a key starts the next call: m the menu bar, l the list box, t the
// list box in tag mode, q ends.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/array.h"
#include "platform/pc.h"
#include "platform/terminal/terminal_main.h"
#include "services/mouse.h"
#include "services/screen_areas.h"
#include "services/screen_context.h"
#include "widgets/list_box.h"
#include "widgets/menu_bar.h"
#include "widgets/screen_defaults.h"
#include "widgets/widget_input.h"

namespace {

constexpr uint8_t kScreenAttr = 0x07;
constexpr int kResultRow = 12;

std::string Padded(std::string text) {
  text.resize(platform::kScreenCols, ' ');
  return text;
}

// What lies under the bar and the description row, to see it put back.
void DrawBackground() {
  ClearScreen(kScreenAttr);
  HideCursor();
  PrintAtAttr(Padded("under the bar"), 1, 1, kScreenAttr);
  PrintAtAttr(Padded("under the description"), 25, 1, kScreenAttr);
  PrintAtAttr("m menu bar, l list box, t tag list, q quit", 14, 1, kScreenAttr);
}

void ShowResult(const ScreenContext& ctx, const std::string& extra) {
  char text[96];
  std::snprintf(text, sizeof text, "result choice=%d char=%d scan=%d left=%d%s", ctx.Choice, ctx.CharOrRow,
                ctx.ScanOrCol, ctx.LeftButton, extra.c_str());
  PrintAtAttr(Padded(text), kResultRow, 1, kScreenAttr);
}

void RunMenu(ScreenContext& ctx) {
  // Seven choices of 14 characters: five fill the first line, two go on a second.
  Array<std::string> items{"Alpha choice 1", "Bravo choice 2", "Charlie choic3", "Delta choice 4",
                           "Echo choice 05", "Foxtrot chce 6", "Golf choice 07"};
  Array<int16_t> hotPos{1, 1, 1, 1, 1, 1, 1};
  Array<std::string> descriptions;
  descriptions.resize(items.ubound());
  for (int i = 1; i <= items.ubound(); ++i) descriptions[i] = "About " + items[i];
  Array<std::string> exitKeys{std::string(1, '\x1B'), std::string{'\0', ';'}};
  Array<int16_t> itemData{0};
  ctx.TopRow = 1;
  ctx.LeftCol = 1;
  ctx.RightCol = 80;
  ctx.HelpRow = 25;
  ctx.ExitOnOutside = -1;
  ctx.WidgetMode = 0;
  ctx.StartChoice = 1;
  MenuBar(ctx, items, hotPos, descriptions, exitKeys, itemData);
  ShowResult(ctx, "");
}

void RunList(ScreenContext& ctx, bool tagging) {
  Array<std::string> entries(30);
  for (int i = 1; i <= 30; ++i) {
    char text[40];
    std::snprintf(text, sizeof text, "Entry number %02d of the list", i);
    entries[i] = text;
  }
  Array<int16_t> tags(tagging ? entries.ubound() : 1);
  Array<std::string> exitKeys{"\r", std::string(1, '\x1B')};
  Array<int16_t> itemData{0};
  ctx.TopRow = 2;
  ctx.BottomRow = 24;
  ctx.LeftCol = 40;
  ctx.RightCol = 77;
  ctx.BoxStyle = 1;
  ctx.WidgetMode = 0;
  ctx.Choice = 1;
  ctx.ExitOnOutside = 0;
  ListBox(ctx, entries, tags, exitKeys, itemData);
  std::string tagged;
  for (int i = 1; i <= tags.ubound() && tagging; ++i)
    if (tags[i] != 0) tagged.append(1, ' ').append(std::to_string(i));
  ShowResult(ctx, tagging ? " tags" + tagged : "");
}

// Waits for the key that says what to run next.
char NextCommand(ScreenContext& ctx) {
  std::string key;
  MouseShow();
  for (;;) {
    if (PollWidgetInput(ctx, key, 0) && key.size() == 1) break;
  }
  MouseHide();
  return key[0];
}

void RunDemo() {
  ScreenContext ctx;
  InitScreenAndMouse(ctx);
  DrawBackground();
  for (;;) {
    const char command = NextCommand(ctx);
    if (command == 'q') break;
    if (command == 'm') RunMenu(ctx);
    if (command == 'l' || command == 't') RunList(ctx, command == 't');
  }
  ClearScreen(kScreenAttr);
}

}  // namespace

int main() {
  return platform::RunOnTerminal("penwright-widget-demo", [] {
    RunDemo();
    return 0;
  });
}
