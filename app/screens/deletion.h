#pragma once
// The deletion flows of the recipients and letters sub-menus: the records to
// delete are tagged in a pick list, then the files are compacted
// (deletion_files.h) and every problem met is reported. And what the other
// flows ask of a deletion that is not finished.
#include "app/stores/app_state.h"
#include "services/screen_context.h"

void DeleteRecipients(AppState& app, ScreenContext& ctx);
void DeleteLetters(AppState& app, ScreenContext& ctx);

// Asked first by every flow that writes records or picks them by number:
// while a journal is left, a later replay would undo what the flow wrote (an
// added record appended to the old file, a number from the old list). It
// finishes the journal and takes the record counts afresh from the files;
// when that fails the user is told, and the flow must not go on (true).
bool DeletionBlocksWrites(AppState& app, ScreenContext& ctx);
