#pragma once
// Saved screen areas (blocks held by the services, at most 50), reading
// cells back, and hiding the cursor.
#include <string>

#include "services/screen_context.h"

inline constexpr int kMaxSavedAreas = 50;

int SaveArea(ScreenContext& ctx);
int RestoreArea(ScreenContext& ctx);
int FreeArea(int handle);
void HideCursor();
int ScreenChar(int row, int col);
std::string ReadScreen(ScreenContext& ctx);

// Number of blocks held now (for tests and the end-of-program check).
int HeldAreas();
// Releases every held block (the end-of-program clean-up).
void ReleaseAllAreas();
