#pragma once
// The personal-data form over user.dat (sender_store.h): at start-up until
// it is saved once, and from the main menu.
#include "app/stores/app_state.h"
#include "services/screen_context.h"

// Shows the personal-data form over the screen and edits `sender`: 1 when
// saved with F1, 0 when left with ESC. ESC brings back the values `sender`
// held before, so nothing typed in a cancelled form is used later. Writes no
// file.
int EditSenderData(AppState& app, ScreenContext& ctx);

// Start-up: reads user.dat into `sender`, or, when it does not exist, asks
// for the personal data at once and saves it. False when the user left that
// first form with ESC: the program is to end.
bool LoadSender(AppState& app, ScreenContext& ctx);

// Main menu item 4: the form, then user.dat replaced on F1. When the file
// cannot be written the failure is shown and `sender` keeps what the file
// holds.
void EditSenderFromMenu(AppState& app, ScreenContext& ctx);
