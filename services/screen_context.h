#pragma once
// The shared parameter-and-result record of every screen, mouse, field and
// widget operation, its start-up, the services' error word, and direct text
// output: PrintAt, PrintAtAttr, DrawBox, PaintWindow.
#include <cstdint>
#include <string>
#include <string_view>

// Field order and widths are part of the system: 16-bit signed words, one
// 32-bit. Booleans are -1 (true) and 0 (false). A caller sets the fields an
// operation reads before each call; each operation's declaration names the
// fields it reads and writes, and what the option words mean to it.
struct ScreenContext {
  int16_t ShiftState = 0;       // shift bits of the latest key: 1 right Shift, 2 left Shift, 4 Ctrl, 8 Alt
  int16_t ScanOrCol = 0;        // scan code of the latest key; after a mouse reading, the pointer's column
  int16_t CharOrRow = 0;        // character code of the latest key (0 = extended); after a mouse reading, the row
  int16_t LeftButton = 0;       // 1 while the left button is down, else 0
  int16_t RightButton = 0;      // 2 while the right button is down, else 0
  int16_t RightClickChar = 0;   // character code a right click stands for (27, ESC)
  int16_t RightClickScan = 0;   // scan code a right click stands for (1, ESC)
  int16_t CursorTop = 0;        // first scan line of the overtype cursor
  int16_t CursorBottom = 0;     // last scan line of the overtype cursor
  int16_t InsCursorTop = 0;     // first scan line of the insert-mode cursor
  int16_t InsCursorBottom = 0;  // last scan line of the insert-mode cursor
  int16_t DisplayKind = 0;      // kColourDisplay, kMonoDisplay or kGraphicDisplay (detected)
  int16_t AdapterFlags = 0;     // display adapters found, one bit each (detected; 0 here)
  int16_t ScreenRows = 0;       // text rows of the screen (detected)
  int16_t ScreenCols = 0;       // text columns of the screen (detected)
  int16_t VideoMode = 0;        // video mode at start: 3 colour, 7 monochrome (detected)
  int16_t MouseButtons = 0;     // buttons of the mouse; 0 when there is none (detected)
  int16_t CaseSensitive = 0;    // SortArray: 0 ignores the case of letters, nonzero compares exactly
  int16_t WidgetMode = 0;       // widgets and editor: 0 saves and restores the screen; others keep or end a kept one
  int16_t TopRow = 0;           // top row of the window; the row PrintAt writes at
  int16_t LeftCol = 0;          // left column of the window; the column PrintAt writes at
  int16_t BottomRow = 0;        // bottom row of the window
  int16_t RightCol = 0;         // right column of the window
  int16_t BoxStyle = 0;         // DrawBox frame: 0 blanks, 1-7 line and block styles, any other the character itself
  int16_t FrameAttr = 0;        // attribute of frame cells; the editor's title bar and status line
  int16_t ShadowAttr = 0;       // attribute painted over shadow cells; 0 = no shadow
  int16_t ShadowPos = 0;        // side of the shadow: 0 below right, 1 below left, 2 above right, 3 above left
  int16_t TextAttr = 0;         // attribute of PrintAt text and box interiors; 0 keeps what the screen has
  int16_t BarAttr = 0;          // list box highlight; scroll bar arrows and track
  int16_t MarkAttr = 0;         // list box tagged entry; scroll bar thumb
  int16_t EditAttr = 0;         // colour of the editor's title text
  int16_t EditWidth = 0;        // editor: |value| is the wrap margin (0 = none), its sign the form of the result
  int16_t LastIndex = 0;        // last index of an array operation (sort, hit test); the editor's last line on return
  int16_t TabWidth = 0;         // tab stop distance of the field editor and the editor
  int16_t WrapAround = 0;       // list box: nonzero moves past either end to the other
  int16_t MenuAttr = 0;         // menu bar choices
  int16_t MenuBarAttr = 0;      // menu bar highlighted choice
  int16_t HotAttr = 0;          // menu bar hot letters
  int16_t HelpRow = 0;          // row of the menu bar's description line; 0 = none
  int16_t HelpAttr = 0;         // colour of the description line
  int16_t StartChoice = 0;      // menu bar: the choice highlighted first
  int16_t Choice = 0;           // menu bar and list box: the highlighted choice on return (the list box starts on it)
  int16_t SaveBlock = 0;        // handle of a saved screen area; 0 asks SaveArea for a new block
  int16_t SaveOffset = 0;       // position of the area in its block; always 0
  int16_t FillChar = 0;         // pad character of the field editor
  int16_t ErrorSound = 0;       // menu bar and list box: whether a refused key sounds (each reads it its own way)
  int16_t Option1 = 0;          // first option word: what it means is told with each operation
  int16_t Option2 = 0;          // second option word
  int16_t Option3 = 0;          // third option word
  int16_t Option4 = 0;          // fourth option word
  int16_t ShadowWidth = 0;      // width of a shadow in columns
  int16_t ShadowHeight = 0;     // height of a shadow in rows
  int16_t SnowCheck = 0;        // -1 when screen writes must wait for the retrace; 0 here
  int16_t MouseState = 0;       // raw button bits of the latest mouse reading: 1 left, 2 right, 4 middle
  int16_t ExitOnOutside = 0;    // nonzero: a left click outside the editor or widget (or on no menu choice) ends it
  int16_t Count = 0;            // count or length argument of the next operation
  int32_t ListState = 0;        // check value of the list the list box laid out last, to know it again
};

// Values of DisplayKind (stored as signed 16-bit words).
inline constexpr int16_t kColourDisplay = static_cast<int16_t>(0xB800);
inline constexpr int16_t kMonoDisplay = static_cast<int16_t>(0xB000);
inline constexpr int16_t kGraphicDisplay = static_cast<int16_t>(0xA000);

// Detects the display and the mouse and fills their fields; arranges the
// end-of-program clean-up. Runs once, first of all.
// Writes DisplayKind, AdapterFlags, ScreenRows, ScreenCols, VideoMode,
// SnowCheck, MouseButtons, MouseState.
void ScreenStartup(ScreenContext& ctx);

// The error code left by the latest operation that reports one; 0 = none.
int16_t LastError();
// For the services: the operations that report errors set the code here.
void SetLastError(int16_t code);

// Writes the bytes into consecutive cells from TopRow, LeftCol, running on
// into the next row; TextAttr 0 keeps the cells' attributes.
// Reads TopRow, LeftCol, TextAttr, ScreenRows, ScreenCols.
void PrintAt(std::string_view text, const ScreenContext& ctx);
// PrintAt with the place and attribute given; reads no record.
void PrintAtAttr(std::string_view text, int row, int col, int attr);
// Frames TopRow..BottomRow x LeftCol..RightCol, fills the inside, paints
// the shadow. Reads TopRow, LeftCol, BottomRow, RightCol, BoxStyle,
// FrameAttr, TextAttr, ShadowAttr, ShadowPos, ShadowWidth, ShadowHeight,
// ScreenRows, ScreenCols.
void DrawBox(const ScreenContext& ctx);
// Gives the window's cells the attribute Option1, keeping their characters.
// Reads TopRow, LeftCol, BottomRow, RightCol, Option1.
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
