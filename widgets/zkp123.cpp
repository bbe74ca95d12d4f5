/*
 * Sets CharOrRow to 27 and returns without reading any input.
 */
#include "widgets/zkp123.h"

void MenuBar(ScreenContext& ctx, Array<std::string>&, Array<int16_t>&, Array<std::string>&, Array<std::string>&,
             Array<int16_t>&) {
  ctx.CharOrRow = 27;
}
