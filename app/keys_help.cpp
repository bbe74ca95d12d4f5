/*
 * Draws a box of keys and their meanings over the current screen, waits for a key or click, then
 * puts back both the screen and the caller's context.
 */
#include "app/keys_help.h"

#include <algorithm>

#include "app/file_errors.h"
#include "app/whole_screen.h"
#include "services/screen_areas.h"
#include "widgets/key_reader.h"

namespace {

constexpr int kLeft = 12;
constexpr int kRight = 68;
constexpr int kTextCol = kLeft + 2;
constexpr char kManual[] = "The manual: man penwright";

}  // namespace

void ShowKeysHelp(ScreenContext& ctx, const std::string& title, const std::vector<KeyHelp>& keys) {
  const ScreenContext kept = ctx;
  const int handle = SaveWholeScreen(ctx);
  HideCursor();
  std::size_t keyWidth = 0;
  for (const KeyHelp& k : keys) keyWidth = std::max(keyWidth, k.first.size());
  // The title, a blank row, the keys, a blank row, the manual.
  const int rows = static_cast<int>(keys.size()) + 4;
  ScreenContext box = kept;
  // Centres the box near row 12 but never starts above row 2: 10 keys make 14 rows, so the frame
  // runs from row 4 to row 19.
  box.TopRow = static_cast<int16_t>(std::max(2, 12 - rows / 2 - 1));
  box.BottomRow = static_cast<int16_t>(box.TopRow + rows + 1);
  box.LeftCol = kLeft;
  box.RightCol = kRight;
  DrawBox(box);
  const auto print = [&box](const std::string& text, int row, int col) {
    box.TopRow = static_cast<int16_t>(row), box.LeftCol = static_cast<int16_t>(col);
    PrintAt(text, box);
  };
  // Read the frame's top before the first print, because the lambda overwrites box.TopRow and
  // box.LeftCol with each text's position.
  int row = box.TopRow + 1;
  print(title, row, kTextCol);
  row += 2;
  for (const KeyHelp& k : keys) {
    PrintAtAttr(k.first, row, kTextCol, kept.HotAttr);
    print(k.second, row, kTextCol + static_cast<int>(keyWidth) + 2);
    ++row;
  }
  print(kManual, row + 1, kTextCol);
  WaitForKeyOrClick(ctx);
  RestoreWholeScreen(ctx, handle);
  ctx = kept;
}
