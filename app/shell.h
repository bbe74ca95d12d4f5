#pragma once
// The menus of the program and the whole-screen save and restore that every
// flow runs around itself.
#include <cstdint>

#include "app/app_state.h"
#include "services/screen_context.h"

// Saves rows 1-25, columns 1-80 in a new block; returns its handle.
int SaveWholeScreen(ScreenContext& ctx);
// Puts the whole screen back from `handle` and releases the block.
void RestoreWholeScreen(ScreenContext& ctx, int handle);

// Shows the main menu; returns the Choice the menu bar leaves.
int MainMenu(ScreenContext& ctx);
// The sub-menus: each runs its flows until the user goes back.
void RecipientsMenu(AppState& app, ScreenContext& ctx);
void LettersMenu(AppState& app, ScreenContext& ctx);
void ProcessMenu(AppState& app, ScreenContext& ctx);
