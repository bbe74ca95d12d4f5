/*
 * Returns at once, leaving the context and the caller's variables unchanged.
 */
#include "widgets/zkmscbar.h"

void ScrollBar(ScreenContext&, int16_t&, int16_t&, int16_t&) {}
