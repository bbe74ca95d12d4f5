/*
 * Writes characters and attributes straight into the cells of the emulated PC's video, and keeps
 * the last error and a copy of the display size for operations that get no record. ScreenStartup
 * fills the caller's record, refreshes that copy and registers the clean-up. PrintAtAttr builds a
 * record from the copy and hands it to PrintAt, while DrawBox goes through helpers that check
 * every cell or strip against the screen. Coordinates are 1-based rows and columns, except for the
 * 0-based running index in PrintAt.
 */
#include "services/screen_context.h"

#include <array>

#include "platform/pc.h"
#include "services/mouse.h"
#include "services/screen_areas.h"

namespace {

struct ServicesState {
  int16_t lastError = 0;
  DisplayCopy display;
};

// Held per PC, so a new PC starts with error 0 and the default 80 x 25 display.
platform::PcState<ServicesState> g_state;

// Does not check the index; PrintAt passes only values from 0 up to its own limit.
void WriteCell(platform::Video& video, int index, uint8_t ch, uint8_t attr, bool keepAttr) {
  platform::Cell& cell = video.cell(index);
  cell.ch = ch;
  if (!keepAttr) cell.attr = attr;
}

// The record's size and the real screen both limit a cell, so a record whose ScreenRows or
// ScreenCols is still 0 gets no frame at all.
bool OnScreen(int row, int col, const ScreenContext& ctx) {
  return row >= 1 && row <= ctx.ScreenRows && col >= 1 && col <= ctx.ScreenCols && row <= platform::kScreenRows &&
         col <= platform::kScreenCols;
}

void SetFrameCell(int row, int col, uint8_t ch, uint8_t attr, const ScreenContext& ctx) {
  if (!OnScreen(row, col, ctx)) return;
  platform::Cell& cell = platform::pc().video.at(row, col);
  cell.ch = ch;
  cell.attr = attr;
}

// Paints a rectangle's attributes when it lies wholly on the screen; a strip
// that does not fit is skipped whole, never clipped.
void PaintStrip(int top, int left, int bottom, int right, uint8_t attr, const ScreenContext& ctx) {
  if (top < 1 || left < 1 || bottom > ctx.ScreenRows || right > ctx.ScreenCols) return;
  if (bottom > platform::kScreenRows || right > platform::kScreenCols) return;
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) platform::pc().video.at(r, c).attr = attr;
}

void EndOfProgram() {
  ReleaseAllAreas();
  MouseEndOfProgram();
}

}  // namespace

int16_t LastError() { return g_state.get().lastError; }
void SetLastError(int16_t code) { g_state.get().lastError = code; }
const DisplayCopy& ServicesDisplay() { return g_state.get().display; }

void ScreenStartup(ScreenContext& ctx) {
  SetLastError(0);
  platform::Pc& pc = platform::pc();
  ctx.VideoMode = static_cast<int16_t>(pc.video.mode);
  ctx.ScreenCols = platform::kScreenCols;
  ctx.ScreenRows = platform::kScreenRows;
  if (pc.video.mode < 7)
    ctx.DisplayKind = kColourDisplay;
  else if (pc.video.mode == 7)
    ctx.DisplayKind = kMonoDisplay;
  else
    ctx.DisplayKind = kGraphicDisplay;
  ctx.AdapterFlags = 0;
  ctx.SnowCheck = 0;
  // Later changes to the caller's record do not reach this copy, so PrintAtAttr keeps the size
  // found here.
  DisplayCopy& copy = g_state.get().display;
  copy.DisplayKind = ctx.DisplayKind;
  copy.ScreenRows = ctx.ScreenRows;
  copy.ScreenCols = ctx.ScreenCols;
  copy.SnowCheck = ctx.SnowCheck;
  ctx.MouseButtons = static_cast<int16_t>(MouseReset());
  ctx.MouseState = ctx.MouseButtons;
  platform::AtProgramEnd(EndOfProgram);
}

void PrintAt(std::string_view text, const ScreenContext& ctx) {
  if (text.empty()) return;
  // A size of 0 or less falls back to the full screen, so PrintAt also works with a record that
  // was never started up.
  int cols = ctx.ScreenCols > 0 ? ctx.ScreenCols : platform::kScreenCols;
  int rows = ctx.ScreenRows > 0 ? ctx.ScreenRows : platform::kScreenRows;
  int last = std::min(rows * cols, platform::kScreenRows * platform::kScreenCols);
  // With 80 columns, row 2 column 79 gives 80 + 78 = 158; the third character lands on 160, which
  // is row 3 column 1.
  int index = (ctx.TopRow - 1) * cols + (ctx.LeftCol - 1);
  auto attr = static_cast<uint8_t>(ctx.TextAttr & 0xFF);
  platform::Video& video = platform::pc().video;
  for (char ch : text) {
    // Text past the last cell is dropped; nothing scrolls.
    if (index >= last) break;
    // A start before the first cell loses only its leading characters: row 1, column -1 gives
    // index -2, so the third character is the first one shown.
    if (index >= 0) WriteCell(video, index, static_cast<uint8_t>(ch), attr, attr == 0);
    ++index;
  }
}

void PrintAtAttr(std::string_view text, int row, int col, int attr) {
  const DisplayCopy& d = ServicesDisplay();
  ScreenContext ctx;
  ctx.TopRow = static_cast<int16_t>(row);
  ctx.LeftCol = static_cast<int16_t>(col);
  ctx.TextAttr = static_cast<int16_t>(attr & 0xFF);
  ctx.ScreenRows = d.ScreenRows;
  ctx.ScreenCols = d.ScreenCols;
  PrintAt(text, ctx);
}

void DrawBox(const ScreenContext& ctx) {
  static constexpr std::array<std::array<uint8_t, 8>, 8> kStyles{{
      {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},
      {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3, 0xC4, 0xB3},
      {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA, 0xCD, 0xBA},
      {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3, 0xCD, 0xB3},
      {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA, 0xC4, 0xBA},
      {0xDB, 0xDB, 0xDB, 0xDB, 0xDF, 0xDD, 0xDC, 0xDE},
      {0xDC, 0xDC, 0xDF, 0xDF, 0xDC, 0xDD, 0xDF, 0xDE},
      {0xDB, 0xDB, 0xDB, 0xDB, 0xDF, 0xDB, 0xDC, 0xDB},
  }};
  std::array<uint8_t, 8> f{};
  // As unsigned, a negative BoxStyle is above the table's range and takes the fill branch: -1
  // becomes 65535 and fills with byte 255.
  auto style = static_cast<uint16_t>(ctx.BoxStyle);
  if (style < kStyles.size())
    f = kStyles[style];
  else
    f.fill(static_cast<uint8_t>(style & 0xFF));
  const uint8_t tl = f[0], tr = f[1], bl = f[2], br = f[3], top = f[4], left = f[5], bottom = f[6], right = f[7];

  const int t = ctx.TopRow, b = ctx.BottomRow, l = ctx.LeftCol, r = ctx.RightCol;
  auto frame = static_cast<uint8_t>(ctx.FrameAttr & 0xFF);
  auto text = static_cast<uint8_t>(ctx.TextAttr & 0xFF);

  // When both columns are the same, only the first corner is drawn, so a one-column box shows its
  // left-hand characters.
  auto edgeRow = [&](int row, uint8_t first, uint8_t middle, uint8_t last) {
    SetFrameCell(row, l, first, frame, ctx);
    if (r != l) {
      for (int c = l + 1; c < r; ++c) SetFrameCell(row, c, middle, frame, ctx);
      SetFrameCell(row, r, last, frame, ctx);
    }
  };
  edgeRow(t, tl, top, tr);
  if (b != t) {
    for (int row = t + 1; row < b; ++row) {
      SetFrameCell(row, l, left, frame, ctx);
      if (r != l) {
        // With attribute 0 the interior is not blanked either: its old characters and colours
        // stay.
        if (text != 0)
          for (int c = l + 1; c < r; ++c) SetFrameCell(row, c, ' ', text, ctx);
        SetFrameCell(row, r, right, frame, ctx);
      }
    }
    edgeRow(b, bl, bottom, br);
  }

  // Shadow.
  if (ctx.ShadowAttr == 0 || ctx.ShadowPos < 0 || ctx.ShadowPos > 3) return;
  auto shadow = static_cast<uint8_t>(ctx.ShadowAttr & 0xFF);
  const int w = ctx.ShadowWidth, h = ctx.ShadowHeight;
  if (w == 0 && h == 0) return;
  // Bit 1 of ShadowPos chooses above, bit 0 chooses left, so 3 is above left.
  const bool below = (ctx.ShadowPos & 2) == 0;
  const bool toRight = (ctx.ShadowPos & 1) == 0;
  if (l == r) return;  // one column wide: no shadow at all
  if (h != 0) {
    int first = below ? b + 1 : t - h;
    if (first < 1) return;  // above the first row: the whole shadow is dropped
    // Rows 5-10, columns 10-30, width 2, height 1, position 0: this strip covers row 11, columns
    // 12-32.
    int left0 = l + (w == 0 ? 0 : (toRight ? w : -w));
    PaintStrip(first, left0, first + h - 1, left0 + (r - l), shadow, ctx);
  }
  if (w != 0 && b > t) {
    // In the same example the side strip covers rows 6-11, columns 31-32. The two strips share a
    // corner, which is harmless because only attributes are set.
    int first = below ? t + h : t - h;
    if (first >= 1) {
      int left0 = toRight ? r + 1 : l - w;
      if (left0 >= 1) PaintStrip(first, left0, first + (b - t), left0 + w - 1, shadow, ctx);
    }
  }
}

// Clips cell by cell, unlike the shadow strips, and attribute 0 is really painted here rather than
// meaning "keep".
void PaintWindow(const ScreenContext& ctx) {
  if (ctx.RightCol < ctx.LeftCol || ctx.BottomRow < ctx.TopRow) return;
  auto attr = static_cast<uint8_t>(ctx.Option1 & 0xFF);
  for (int row = ctx.TopRow; row <= ctx.BottomRow; ++row)
    for (int col = ctx.LeftCol; col <= ctx.RightCol; ++col)
      if (row >= 1 && row <= platform::kScreenRows && col >= 1 && col <= platform::kScreenCols)
        platform::pc().video.at(row, col).attr = attr;
}

void ClearScreen(uint8_t attr) {
  platform::Pc& pc = platform::pc();
  pc.video.clear(attr);
  pc.video.cursor.row = 1;
  pc.video.cursor.col = 1;
}

void LocateCursor(int row, int col) {
  platform::Cursor& c = platform::pc().video.cursor;
  c.row = row;
  c.col = col;
  c.visible = true;
}
