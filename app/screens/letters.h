#pragma once
// The letter screens over the letter store (letter_store.h): adding and
// editing a letter, its description form and the editing screen around the
// editor, and the letterhead a new letter starts with.
#include <string>
#include <vector>

#include "app/stores/app_state.h"
#include "services/screen_context.h"

// Lines the editor holds; a longer letter file is not opened for editing, so
// that no save can cut it short.
inline constexpr int kEditorLines = 1300;

void AddLetter(AppState& app, ScreenContext& ctx);
void EditLetter(AppState& app, ScreenContext& ctx);

// The description form. Edits app.letter.description in place (clears both
// fields first when adding); 1 when a non-empty description was accepted.
int DescribeLetter(AppState& app, ScreenContext& ctx);
// The same; with keepTyped a new letter's form shows the description it
// holds (after a failed save) instead of an empty one.
int DescribeLetter(AppState& app, ScreenContext& ctx, bool keepTyped);

// The editing screen for one letter file: creates it from the letterhead
// template when missing, runs the editor and saves on F1. A save that fails
// is reported and the editor stays open; leaving with changes asks first; a
// hangup or terminate keeps the text in the rescue file, which the next
// editing of the file offers. CharOrRow is 27 afterwards when the letter was
// not saved (ESC, a click, or a file error, which has been reported).
void EditLetterText(AppState& app, ScreenContext& ctx, const std::string& fileName);

// The seven-line letterhead a new letter starts with, without line ends.
std::vector<std::string> LetterheadTemplate(const PersonRecord& sender);
// The sender's name with the given name first: "Anne Brown " for "Brown Anne";
// empty when the trimmed name has no blank.
std::string TurnedName(const PersonRecord& sender);
