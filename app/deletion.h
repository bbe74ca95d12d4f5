#pragma once
// Deletion of tagged recipients and letters, with compaction of the files.
#include "app/app_state.h"
#include "services/screen_context.h"

void DeleteRecipients(AppState& app, ScreenContext& ctx);
void DeleteLetters(AppState& app, ScreenContext& ctx);

// Run at start-up before anything reads the record files: finishes or undoes
// a deletion that was interrupted (killed, power lost) so that the old or the
// new records are complete and no scratch file is left.
void RecoverInterruptedDeletion();
