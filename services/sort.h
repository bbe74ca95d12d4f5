#pragma once
// Sorting a range of a string array in place by a key.
#include <string>

#include "platform/array.h"
#include "services/screen_context.h"

// Reads Option1 (first index), LastIndex (last index), Option2 (key position),
// Count (key length), Option4 (descending), CaseSensitive. Swaps the strings'
// handles, never copies text. 0 on success; -2, -3, -4 as documented.
int SortArray(Array<std::string>& items, const ScreenContext& ctx);
