#pragma once
// The menus of the program.
#include "app/stores/app_state.h"
#include "services/screen_context.h"

// Shows the main menu; returns the Choice the menu bar leaves.
int MainMenu(ScreenContext& ctx);
// The sub-menus: each runs its flows until the user goes back.
void RecipientsMenu(AppState& app, ScreenContext& ctx);
void LettersMenu(AppState& app, ScreenContext& ctx);
void ProcessMenu(AppState& app, ScreenContext& ctx);
