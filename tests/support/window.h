#pragma once
// Setting a ScreenContext's window in one call.
#include <cstdint>

#include "services/screen_context.h"

namespace testing_support {

inline void SetWindow(ScreenContext& ctx, int top, int left, int bottom, int right) {
  ctx.TopRow = static_cast<int16_t>(top);
  ctx.LeftCol = static_cast<int16_t>(left);
  ctx.BottomRow = static_cast<int16_t>(bottom);
  ctx.RightCol = static_cast<int16_t>(right);
}

}  // namespace testing_support
