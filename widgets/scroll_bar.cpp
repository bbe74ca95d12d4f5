#include "widgets/scroll_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/pc.h"
#include "services/mouse.h"
#include "services/screen_areas.h"

namespace {

constexpr uint8_t kTrackChar = 176;
constexpr uint8_t kThumbChar = 178;
constexpr uint8_t kLeftArrow = 27, kRightArrow = 26, kUpArrow = 24, kDownArrow = 25;

// How long the pointer must rest on an arrow before one step is taken.
constexpr double kArrowWaitSeconds = 0.02;
constexpr double kSecondsPerDay = 86400.0;

enum class Hit { None, Track, FirstArrow, SecondArrow };

// ---- The bar's cells and mouse rectangles -----------------------------------

// Where the bar lies. Cells along the bar are numbered from the first arrow
// (0) to the second arrow (trackCells + 1).
struct Geometry {
  bool vertical = false;
  int length = 0;      // L: cells from the window's corner to corner along the bar
  int trackCells = 0;  // T = L - 3
  int line = 0;        // the bar's row (horizontal) or column (vertical)
  int firstRow = 0, firstCol = 0;  // the first arrow's cell

  int rowOf(int cell) const { return vertical ? firstRow + cell : firstRow; }
  int colOf(int cell) const { return vertical ? firstCol : firstCol + cell; }
};

bool MakeGeometry(const ScreenContext& ctx, int barType, Geometry& g) {
  switch (barType) {
    case 0:
    case 1:
      g.vertical = false;
      g.length = ctx.RightCol - ctx.LeftCol;
      g.line = barType == 0 ? ctx.TopRow : ctx.BottomRow;
      g.firstRow = g.line;
      g.firstCol = ctx.LeftCol + 1;
      break;
    case 2:
    case 3:
      g.vertical = true;
      g.length = ctx.BottomRow - ctx.TopRow;
      g.line = barType == 2 ? ctx.LeftCol : ctx.RightCol;
      g.firstRow = ctx.TopRow + 1;
      g.firstCol = g.line;
      break;
    default:
      return false;
  }
  g.trackCells = g.length - 3;
  return true;
}

// The three rectangles of MouseHit: track, first arrow, second arrow. The
// track spans the whole screen across the bar so that a drag goes on when
// the pointer strays sideways. Without a track the first entry is all
// zeros, which ends the list.
Array<HitRect> MakeRects(const ScreenContext& ctx, const Geometry& g) {
  Array<HitRect> r(3);
  auto cellRect = [&](int cell) {
    const auto row = static_cast<int16_t>(g.rowOf(cell)), col = static_cast<int16_t>(g.colOf(cell));
    return HitRect{row, row, col, col};
  };
  if (g.trackCells > 0) {
    if (g.vertical)
      r[1] = HitRect{static_cast<int16_t>(ctx.TopRow + 2), static_cast<int16_t>(ctx.BottomRow - 2), 1, ctx.ScreenCols};
    else
      r[1] = HitRect{1, ctx.ScreenRows, static_cast<int16_t>(ctx.LeftCol + 2), static_cast<int16_t>(ctx.RightCol - 2)};
  }
  r[2] = cellRect(0);
  r[3] = cellRect(g.trackCells + 1);
  return r;
}

void PutChar(int row, int col, uint8_t ch, int attr) {
  PrintAtAttr(std::string(1, static_cast<char>(ch)), row, col, attr);
}

// Rounds to the nearest integer, halves to the even neighbour.
int RoundEven(float value) { return static_cast<int>(std::nearbyint(value)); }

// ---- One call of the bar ----------------------------------------------------

// One call's working state.
class Bar {
 public:
  Bar(ScreenContext& ctx, const Geometry& g, int16_t& total, int16_t& pos)
      : ctx_(ctx), g_(g), total_(total), pos_(pos), rects_(MakeRects(ctx, g)) {}

  void clampAndMeasure() {
    if (total_ < 1) total_ = 1;
    if (std::abs(static_cast<int>(pos_)) > total_) pos_ = pos_ < 0 ? static_cast<int16_t>(-total_) : total_;
    ratio_ = static_cast<float>(total_) / static_cast<float>(g_.trackCells);
  }

  void drawOrFind();
  void placeThumb();
  void followMouse();

 private:
  int cellOfPos() const;
  int16_t posOfCell(int cell) const;
  void moveThumb(int cell);
  Hit hitTest();
  bool restOnArrow();

  ScreenContext& ctx_;
  const Geometry& g_;
  int16_t& total_;
  int16_t& pos_;
  Array<HitRect> rects_;
  float ratio_ = 1.0f;
  int oldThumb_ = 0;  // track cell showing the thumb, 0 = none
  Hit lastHit_ = Hit::None;
};

void Bar::drawOrFind() {
  const int16_t attr = ctx_.BarAttr;
  const int t = std::max(g_.trackCells, 0);
  if (g_.vertical) {
    if (ScreenChar(g_.rowOf(0), g_.colOf(0)) == kUpArrow) {
      for (int k = 1; k <= t; ++k)
        if (ScreenChar(g_.rowOf(k), g_.colOf(k)) == kThumbChar) {
          oldThumb_ = k;
          break;
        }
      return;
    }
    PutChar(g_.rowOf(0), g_.colOf(0), kUpArrow, attr);
    for (int k = 1; k <= t; ++k) PutChar(g_.rowOf(k), g_.colOf(k), kTrackChar, attr);
    PutChar(g_.rowOf(t + 1), g_.colOf(t + 1), kDownArrow, attr);
    return;
  }
  if (t > 0) {
    ScreenContext look = ctx_;
    look.TopRow = static_cast<int16_t>(g_.rowOf(1));
    look.LeftCol = static_cast<int16_t>(g_.colOf(1));
    look.Count = static_cast<int16_t>(t);
    look.Option1 = 1;
    const std::string cells = ReadScreen(look);
    const auto at = cells.find(static_cast<char>(kThumbChar));
    if (at != std::string::npos) {
      oldThumb_ = static_cast<int>(at) + 1;
      return;
    }
  }
  std::string bar(1, static_cast<char>(kLeftArrow));
  bar.append(static_cast<std::size_t>(t), static_cast<char>(kTrackChar));
  bar.push_back(static_cast<char>(kRightArrow));
  PrintAtAttr(bar, g_.rowOf(0), g_.colOf(0), attr);
}

int Bar::cellOfPos() const {
  if (pos_ == 1) return 1;
  int cell = RoundEven(static_cast<float>(std::abs(static_cast<int>(pos_))) / ratio_);
  return std::clamp(cell, 1, g_.trackCells);
}

int16_t Bar::posOfCell(int cell) const {
  if (cell <= 1) return 1;
  if (cell >= g_.trackCells) return total_;
  return static_cast<int16_t>(std::clamp(RoundEven(static_cast<float>(cell) * ratio_), 1, static_cast<int>(total_)));
}

void Bar::moveThumb(int cell) {
  if (cell == oldThumb_) return;
  if (oldThumb_ != 0) PutChar(g_.rowOf(oldThumb_), g_.colOf(oldThumb_), kTrackChar, ctx_.BarAttr);
  PutChar(g_.rowOf(cell), g_.colOf(cell), kThumbChar, ctx_.MarkAttr);
  oldThumb_ = cell;
}

void Bar::placeThumb() {
  const int cell = cellOfPos();
  if (lastHit_ == Hit::Track) pos_ = posOfCell(cell);
  moveThumb(cell);
}

// ---- The mouse on the bar ---------------------------------------------------

// Waits on an arrow until the pointer leaves its cell, the left button comes
// up or the short wait ends. True when the step is to be taken now.
bool Bar::restOnArrow() {
  platform::Pc& pc = platform::pc();
  const int row = ctx_.CharOrRow, col = ctx_.ScanOrCol;
  const double start = pc.secondsSinceMidnight();
  for (;;) {
    // MouseRead waits briefly for input while the button is held.
    MouseRead(ctx_);
    if (ctx_.LeftButton == 0) return true;
    if (ctx_.CharOrRow != row || ctx_.ScanOrCol != col) return false;
    double elapsed = pc.secondsSinceMidnight() - start;
    if (elapsed < 0) elapsed += kSecondsPerDay;  // past midnight
    if (elapsed >= kArrowWaitSeconds) return true;
  }
}

Hit Bar::hitTest() {
  ctx_.Option1 = 1;
  ctx_.LastIndex = 3;
  const int hit = MouseHit(rects_, ctx_);
  switch (hit) {
    case 1: {
      const int cell = g_.vertical ? ctx_.CharOrRow - g_.firstRow : ctx_.ScanOrCol - g_.firstCol;
      if (g_.trackCells > 0 && cell >= 1 && cell <= g_.trackCells) {
        lastHit_ = Hit::Track;
        moveThumb(cell);
        pos_ = posOfCell(cell);
      } else {
        lastHit_ = Hit::None;
      }
      return lastHit_;
    }
    case 2:
    case 3: {
      lastHit_ = hit == 2 ? Hit::FirstArrow : Hit::SecondArrow;
      if (restOnArrow()) {
        ctx_.LeftButton = 0;
        ctx_.RightButton = 0;
      }
      return lastHit_;
    }
    default:
      lastHit_ = Hit::None;
      return lastHit_;
  }
}

void Bar::followMouse() {
  bool leftSeen = false;
  for (;;) {
    MouseRead(ctx_);
    if (ctx_.RightButton != 0 && ctx_.LeftButton == 0) return;  // right button alone: nothing changes
    if (ctx_.LeftButton != 0) {
      leftSeen = true;
      hitTest();
    }
    if (ctx_.LeftButton == 0 && ctx_.RightButton == 0) break;
  }
  if (!leftSeen) return;
  MouseRead(ctx_);
  hitTest();
  ctx_.MouseState = 0;
  if (lastHit_ == Hit::FirstArrow) {
    if (pos_ > 1) --pos_;
    ctx_.MouseState = -1;
  } else if (lastHit_ == Hit::SecondArrow) {
    if (pos_ < total_) ++pos_;
    ctx_.MouseState = 1;
  }
  if (g_.trackCells > 0) placeThumb();
}

}  // namespace

// ---- The widget -------------------------------------------------------------

void ScrollBar(ScreenContext& ctx, int16_t& barType, int16_t& total, int16_t& pos) {
  MouseShow();
  Geometry g;
  if (!MakeGeometry(ctx, barType, g) || g.length < 3) return;
  Bar bar(ctx, g, total, pos);
  const bool hasTrack = g.trackCells > 0;
  if (hasTrack) bar.clampAndMeasure();
  MouseHide();
  bar.drawOrFind();
  if (hasTrack) bar.placeThumb();
  if (pos >= 0 && ctx.MouseButtons != 0) {
    MouseShow();
    bar.followMouse();
  }
  MouseHide();
}
