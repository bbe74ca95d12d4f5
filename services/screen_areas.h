#pragma once
// Saved screen areas (blocks held by the services, at most 50), reading
// cells back, and hiding the cursor.
#include <string>

#include "services/screen_context.h"

inline constexpr int kMaxSavedAreas = 50;

// Saves the window (with its shadow margin) into block SaveBlock, a new one
// when SaveBlock is 0; returns the handle or -1. Reads TopRow, LeftCol,
// BottomRow, RightCol, ShadowAttr, ShadowPos, ShadowWidth, ShadowHeight,
// ScreenRows, ScreenCols, Option1, SaveBlock, SaveOffset; writes SaveBlock,
// SaveOffset.
int SaveArea(ScreenContext& ctx);
// Puts a saved area back; 0, -1 or -2. Reads SaveBlock, SaveOffset,
// Option1 (0 = release the block afterwards), Option2 (nonzero = put it at
// Option3 row, Option4 column), ScreenRows, ScreenCols.
int RestoreArea(ScreenContext& ctx);
// Releases a block without restoring it; 0 or -1. Reads no record.
int FreeArea(int handle);
void HideCursor();
// The character code of a cell; reads no record.
int ScreenChar(int row, int col);
// Count cells read from TopRow, LeftCol on: with Option1 0 character and
// attribute of each, 1 the characters, 2 the attributes. Reads TopRow,
// LeftCol, Count, Option1, ScreenCols.
std::string ReadScreen(ScreenContext& ctx);

// Number of blocks held now (for tests and the end-of-program check).
int HeldAreas();
// Releases every held block (the end-of-program clean-up).
void ReleaseAllAreas();
