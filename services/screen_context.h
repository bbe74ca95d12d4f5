#pragma once
// The shared parameter-and-result record of every screen, mouse, field and
// widget operation, its start-up, the services' error word, and direct text
// output: PrintAt, PrintAtAttr, DrawBox, PaintWindow.
#include <cstdint>
#include <string>
#include <string_view>

// Field order and widths are part of the system: 16-bit signed words, one
// 32-bit. Booleans are -1 (true) and 0 (false).
struct ScreenContext {
  int16_t ShiftState = 0;
  int16_t ScanOrCol = 0;
  int16_t CharOrRow = 0;
  int16_t LeftButton = 0;
  int16_t RightButton = 0;
  int16_t RightClickChar = 0;
  int16_t RightClickScan = 0;
  int16_t CursorTop = 0;
  int16_t CursorBottom = 0;
  int16_t InsCursorTop = 0;
  int16_t InsCursorBottom = 0;
  int16_t DisplayKind = 0;
  int16_t AdapterFlags = 0;
  int16_t ScreenRows = 0;
  int16_t ScreenCols = 0;
  int16_t VideoMode = 0;
  int16_t MouseButtons = 0;
  int16_t CaseSensitive = 0;
  int16_t WidgetMode = 0;
  int16_t TopRow = 0;
  int16_t LeftCol = 0;
  int16_t BottomRow = 0;
  int16_t RightCol = 0;
  int16_t BoxStyle = 0;
  int16_t FrameAttr = 0;
  int16_t ShadowAttr = 0;
  int16_t ShadowPos = 0;
  int16_t TextAttr = 0;
  int16_t BarAttr = 0;
  int16_t MarkAttr = 0;
  int16_t EditAttr = 0;
  int16_t EditWidth = 0;
  int16_t LastIndex = 0;
  int16_t TabWidth = 0;
  int16_t WrapAround = 0;
  int16_t MenuAttr = 0;
  int16_t MenuBarAttr = 0;
  int16_t HotAttr = 0;
  int16_t HelpRow = 0;
  int16_t HelpAttr = 0;
  int16_t StartChoice = 0;
  int16_t Choice = 0;
  int16_t SaveBlock = 0;
  int16_t SaveOffset = 0;
  int16_t FillChar = 0;
  int16_t ErrorSound = 0;
  int16_t Option1 = 0;
  int16_t Option2 = 0;
  int16_t Option3 = 0;
  int16_t Option4 = 0;
  int16_t ShadowWidth = 0;
  int16_t ShadowHeight = 0;
  int16_t SnowCheck = 0;
  int16_t MouseState = 0;
  int16_t ExitOnOutside = 0;
  int16_t Count = 0;
  int32_t ListState = 0;
};

// Values of DisplayKind (stored as signed 16-bit words).
inline constexpr int16_t kColourDisplay = static_cast<int16_t>(0xB800);
inline constexpr int16_t kMonoDisplay = static_cast<int16_t>(0xB000);
inline constexpr int16_t kGraphicDisplay = static_cast<int16_t>(0xA000);

// Detects the display and the mouse and fills their fields; arranges the
// end-of-program clean-up. Runs once, first of all.
void ScreenStartup(ScreenContext& ctx);

// The error code left by the latest operation that reports one; 0 = none.
int16_t LastError();
// For the services: the operations that report errors set the code here.
void SetLastError(int16_t code);

void PrintAt(std::string_view text, const ScreenContext& ctx);
void PrintAtAttr(std::string_view text, int row, int col, int attr);
void DrawBox(const ScreenContext& ctx);
void PaintWindow(const ScreenContext& ctx);

// Plain console output (not part of the screen services proper): clears the
// screen in one attribute, and places the visible cursor.
void ClearScreen(uint8_t attr);
void LocateCursor(int row, int col);

// The services' private copies of the display taken at start-up (used by the
// operations that take no record). Before ScreenStartup they describe an
// 80 x 25 colour display.
struct DisplayCopy {
  int16_t DisplayKind = kColourDisplay;
  int16_t ScreenRows = 25;
  int16_t ScreenCols = 80;
  int16_t SnowCheck = 0;
};
const DisplayCopy& ServicesDisplay();
