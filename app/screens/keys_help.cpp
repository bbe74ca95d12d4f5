#include "app/screens/keys_help.h"

#include <algorithm>

#include "app/screens/modal_boxes.h"
#include "app/screens/whole_screen.h"
#include "platform/pc.h"
#include "services/screen_areas.h"
#include "widgets/key_reader.h"

namespace {

// The box is at least this wide (columns 12 to 68) and grows, centred, to
// its longest line.
constexpr int kNarrowestBox = 57;
constexpr char kManual[] = "The manual: man penwright";

}  // namespace

void ShowKeysHelp(ScreenContext& ctx, const std::string& title, const std::vector<KeyHelp>& keys) {
  const ScreenContext kept = ctx;
  const int handle = SaveWholeScreen(ctx);
  HideCursor();
  std::size_t keyWidth = 0, longest = std::max(title.size(), sizeof kManual - 1);
  for (const KeyHelp& k : keys) keyWidth = std::max(keyWidth, k.first.size());
  for (const KeyHelp& k : keys) longest = std::max(longest, keyWidth + 2 + k.second.size());
  // A border and a blank on each side of the text.
  const int width = std::min(platform::kScreenCols, std::max(kNarrowestBox, static_cast<int>(longest) + 4));
  const int left = (platform::kScreenCols - width) / 2 + 1;
  const int textCol = left + 2;
  // The title, a blank row, the keys, a blank row, the manual.
  const int rows = static_cast<int>(keys.size()) + 4;
  ScreenContext box = kept;
  box.TopRow = static_cast<int16_t>(std::max(2, 12 - rows / 2 - 1));
  box.BottomRow = static_cast<int16_t>(box.TopRow + rows + 1);
  box.LeftCol = static_cast<int16_t>(left);
  box.RightCol = static_cast<int16_t>(left + width - 1);
  DrawBox(box);
  const auto print = [&box](const std::string& text, int row, int col) {
    box.TopRow = static_cast<int16_t>(row), box.LeftCol = static_cast<int16_t>(col);
    PrintAt(text, box);
  };
  int row = box.TopRow + 1;
  print(title, row, textCol);
  row += 2;
  for (const KeyHelp& k : keys) {
    PrintAtAttr(k.first, row, textCol, kept.HotAttr);
    print(k.second, row, textCol + static_cast<int>(keyWidth) + 2);
    ++row;
  }
  print(kManual, row + 1, textCol);
  WaitForKeyOrClick(ctx);
  RestoreWholeScreen(ctx, handle);
  ctx = kept;
}
