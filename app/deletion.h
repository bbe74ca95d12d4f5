#pragma once
// Deletion of tagged recipients and letters, with compaction of the files.
#include "app/app_state.h"
#include "services/screen_context.h"

void DeleteRecipients(AppState& app, ScreenContext& ctx);
void DeleteLetters(AppState& app, ScreenContext& ctx);
