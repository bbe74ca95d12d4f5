/*
 * Keeps copies of screen rectangles in numbered slots, so that a window can be drawn over them and
 * the old cells put back later. SaveArea writes a header and the cells into a block and leaves its
 * handle in the caller's record; RestoreArea finds the block by that handle, checks the header
 * before it touches the screen, and releases the block unless told to keep it. Both also make the
 * mouse code spend a press still held. The functions that read cells or hide the cursor work on
 * the live screen and use no slot.
 */
#include "services/screen_areas.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/pc.h"
#include "services/mouse.h"

namespace {

constexpr int kHeaderBytes = 30;
constexpr std::array<uint8_t, 4> kMark{0xDE, 0xAD, 0xBE, 0xEF};

// A block: the 30-byte header (mark, Option1, rectangle counted from 0, size)
// followed by character and attribute bytes of each cell, row by row.
struct Block {
  // Sized once, when the block is made; a later save into the same block must fit in it.
  std::vector<uint8_t> bytes;
};

struct AreaState {
  // The handle of a block is its slot number + 1.
  std::array<std::unique_ptr<Block>, kMaxSavedAreas> slots;
};

platform::PcState<AreaState> g_areas;

void Put16(std::vector<uint8_t>& b, std::size_t at, int value) {
  b[at] = static_cast<uint8_t>(value & 0xFF);
  b[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// Low byte first, as Put16 stores it. The cast brings the sign back: bytes FF FF give -1, not
// 65535.
int Get16(const std::vector<uint8_t>& b, std::size_t at) {
  return static_cast<int16_t>(b[at] | (b[at + 1] << 8));
}

// Null both for a handle outside 1..kMaxSavedAreas and for an empty slot, so one test covers a bad
// handle and a released one.
Block* Lookup(int handle) {
  if (handle < 1 || handle > kMaxSavedAreas) return nullptr;
  return g_areas.get().slots[static_cast<std::size_t>(handle - 1)].get();
}

}  // namespace

int SaveArea(ScreenContext& ctx) {
  SetLastError(0);
  MouseSpendPress();  // a new screen opens over the one the press was made on
  int top = ctx.TopRow, bottom = ctx.BottomRow, left = ctx.LeftCol, right = ctx.RightCol;
  // The saved rectangle grows by the shadow only where the shadow fits, since DrawBox paints no
  // strip that leaves the screen. With 80 columns and width 2, right edge 78 grows to 80, but 79
  // would reach 81 and stays.
  if (ctx.ShadowAttr != 0 && ctx.ShadowWidth != 0) {
    if ((ctx.ShadowPos & 1) == 0) {
      if (right + ctx.ShadowWidth <= ctx.ScreenCols) right += ctx.ShadowWidth;
    } else if (left - ctx.ShadowWidth >= 1) {
      left -= ctx.ShadowWidth;
    }
  }
  if (ctx.ShadowAttr != 0 && ctx.ShadowHeight != 0) {
    if ((ctx.ShadowPos & 2) == 0) {
      if (bottom + ctx.ShadowHeight <= ctx.ScreenRows) bottom += ctx.ShadowHeight;
    } else if (top - ctx.ShadowHeight >= 1) {
      top -= ctx.ShadowHeight;
    }
  }
  // Tested against the record's screen size and the real one, because the record is the caller's
  // to fill and the copy loop below relies on these bounds.
  if (top < 1 || left < 1 || bottom > ctx.ScreenRows || right > ctx.ScreenCols || bottom < top || right < left ||
      bottom > platform::kScreenRows || right > platform::kScreenCols) {
    SetLastError(-1);
    return -1;
  }
  const int rows = bottom - top + 1, cols = right - left + 1;
  // A window of 3 rows by 10 columns takes 30 + 2 * 30 = 90 bytes.
  const std::size_t size = kHeaderBytes + 2u * static_cast<std::size_t>(rows * cols);

  Block* block = nullptr;
  int handle = 0;
  // The slot is claimed only after the rectangle has passed, so a refused save uses none.
  if (ctx.SaveBlock == 0) {
    auto& slots = g_areas.get().slots;
    auto free = std::find(slots.begin(), slots.end(), nullptr);
    if (free == slots.end()) {
      SetLastError(8);
      return -1;
    }
    *free = std::make_unique<Block>();
    block = free->get();
    block->bytes.assign(size, 0);
    handle = static_cast<int>(free - slots.begin()) + 1;
    ctx.SaveOffset = 0;
  } else {
    // A caller's own block: must be held and have room at SaveOffset.
    block = Lookup(ctx.SaveBlock);
    if (block == nullptr || ctx.SaveOffset < 0 ||
        static_cast<std::size_t>(ctx.SaveOffset) + size > block->bytes.size()) {
      SetLastError(-1);
      return -1;
    }
    handle = ctx.SaveBlock;
  }
  std::vector<uint8_t> header(kHeaderBytes, 0);
  std::copy(kMark.begin(), kMark.end(), header.begin());
  Put16(header, 4, ctx.Option1);
  Put16(header, 6, top - 1);
  Put16(header, 8, bottom - 1);
  Put16(header, 10, left - 1);
  Put16(header, 12, right - 1);
  // The size can exceed 16 bits, so it goes in as low word, then high word. RestoreArea works from
  // the rectangle instead.
  Put16(header, 14, static_cast<int>(size & 0xFFFF));
  Put16(header, 16, static_cast<int>(size >> 16));
  auto out = block->bytes.begin() + ctx.SaveOffset;
  out = std::copy(header.begin(), header.end(), out);
  const platform::Video& video = platform::pc().video;
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) {
      *out++ = video.at(r, c).ch;
      *out++ = video.at(r, c).attr;
    }
  // The handle stays in the record, so another SaveArea with it writes into the same block; set
  // SaveBlock to 0 first to get a new one.
  ctx.SaveBlock = static_cast<int16_t>(handle);
  return handle;
}

int RestoreArea(ScreenContext& ctx) {
  SetLastError(0);
  MouseSpendPress();  // the screen the press was made on is gone
  Block* block = Lookup(ctx.SaveBlock);
  // A negative offset becomes 0 here only to keep the cast in range; the next test still refuses
  // it. That test checks the length before comparing the mark, so the compare stays inside the
  // block.
  const std::size_t at = ctx.SaveOffset < 0 ? 0 : static_cast<std::size_t>(ctx.SaveOffset);
  if (block == nullptr || ctx.SaveOffset < 0 || at + kHeaderBytes > block->bytes.size() ||
      !std::equal(kMark.begin(), kMark.end(), block->bytes.begin() + static_cast<std::ptrdiff_t>(at))) {
    SetLastError(-1);
    return -1;
  }
  const auto& b = block->bytes;
  const int top0 = Get16(b, at + 6), bottom0 = Get16(b, at + 8), left0 = Get16(b, at + 10), right0 = Get16(b, at + 12);
  const int rows = bottom0 - top0 + 1, cols = right0 - left0 + 1;
  // A header that names more cells than the block holds is not a saved area.
  if (rows < 1 || cols < 1 ||
      at + kHeaderBytes + 2u * static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols) > b.size()) {
    SetLastError(-1);
    return -1;
  }
  int top = top0 + 1, left = left0 + 1;
  if (ctx.Option2 != 0) {
    top = ctx.Option3;
    left = ctx.Option4;
  }
  const int bottom = top + rows - 1, right = left + cols - 1;
  // Nothing is clipped: a place where the area does not fit wholly returns -2 with the screen
  // untouched and the block still held, so the caller can try another place or free it.
  if (top < 1 || left < 1 || bottom > ctx.ScreenRows || right > ctx.ScreenCols || bottom > platform::kScreenRows ||
      right > platform::kScreenCols) {
    SetLastError(-2);
    return -2;
  }
  platform::Video& video = platform::pc().video;
  std::size_t in = at + kHeaderBytes;
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) {
      video.at(r, c).ch = b[in++];
      video.at(r, c).attr = b[in++];
    }
  // Must follow the copy, as b refers to the bytes that this releases.
  if (ctx.Option1 == 0) FreeArea(ctx.SaveBlock);
  return 0;
}

// Freeing twice returns -1 while the slot is empty. SaveArea takes the first empty slot, so a
// freed handle may later name a different area.
int FreeArea(int handle) {
  if (Lookup(handle) == nullptr) return -1;
  g_areas.get().slots[static_cast<std::size_t>(handle - 1)].reset();
  return 0;
}

int HeldAreas() {
  const auto& slots = g_areas.get().slots;
  return static_cast<int>(std::count_if(slots.begin(), slots.end(), [](const auto& s) { return s != nullptr; }));
}

void ReleaseAllAreas() {
  for (auto& slot : g_areas.get().slots) slot.reset();
}

void HideCursor() { platform::pc().video.cursor.visible = false; }

int ScreenChar(int row, int col) {
  if (row < 1 || row > platform::kScreenRows || col < 1 || col > platform::kScreenCols) return 0;
  return platform::pc().video.at(row, col).ch;
}

std::string ReadScreen(ScreenContext& ctx) {
  SetLastError(0);
  if (ctx.Count == 0) return {};
  // Count is taken as unsigned, so -1 means 65535. The limit of 1024 bytes is 512 cells when
  // characters and attributes are both read; a longer request sets the error but still returns the
  // first 1024 bytes.
  int bytes = ctx.Option1 == 0 ? 2 * static_cast<uint16_t>(ctx.Count) : static_cast<uint16_t>(ctx.Count);
  if (bytes > 1024) {
    SetLastError(-1);
    bytes = 1024;
  }
  std::string out;
  out.reserve(static_cast<std::size_t>(bytes));
  const platform::Video& video = platform::pc().video;
  const int cols = ctx.ScreenCols > 0 ? ctx.ScreenCols : platform::kScreenCols;
  // Cells are numbered from 0 across rows, so reading runs on into the next row. A start outside
  // the screen gives an empty string, and the last cell ends the reading early.
  int index = (ctx.TopRow - 1) * cols + (ctx.LeftCol - 1);
  const int last = platform::kScreenRows * platform::kScreenCols;
  while (static_cast<int>(out.size()) < bytes && index >= 0 && index < last) {
    const platform::Cell& cell = video.cell(index++);
    if (ctx.Option1 == 0 || ctx.Option1 == 1) out.push_back(static_cast<char>(cell.ch));
    if (static_cast<int>(out.size()) >= bytes) break;
    if (ctx.Option1 == 0 || ctx.Option1 == 2) out.push_back(static_cast<char>(cell.attr));
  }
  return out;
}
