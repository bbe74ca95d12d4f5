#pragma once
// Sorting a range of a string array in place by a key.
#include <string>

#include "platform/array.h"
#include "services/screen_context.h"

// Reads Option1 (first index), LastIndex (last index), Option2 (key position),
// Count (key length), Option4 (descending), CaseSensitive. Swaps the strings'
// handles, never copies text. The range is cut to elements 1..ubound().
// Returns 0 on success (a range of one element is left as it is), -4 when
// the range is empty (nothing is touched), -2 when there is no memory for
// the work stack (nothing is touched). There is no -3 (an array of several
// dimensions): an Array has one.
int SortArray(Array<std::string>& items, const ScreenContext& ctx);
