#pragma once
// The form-letter store: letter.idx, the .frm files, the description form and
// the editing screen around the editor.
#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "services/screen_context.h"

inline constexpr char kLetterIndexFile[] = "letter.idx";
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

// Writes app.letter as record n of letter.idx (in place, synced). False after
// a reported file error, with letter.idx as it was.
bool WriteLetterIndex(AppState& app, ScreenContext& ctx, int n);

// The rescue file of a letter file ("3.frm" -> "3.sav"): where the text of
// an editing cut off by a hangup or terminate is kept. Never a letter's name.
std::string RescueFileName(const std::string& fileName);
// The file name of the letter in record n: "n.frm".
std::string LetterFileName(int n);
// The name stored in a record, without its trailing blanks.
std::string StoredFileName(const LetterIndexRecord& record);
// Names read from letter.idx are used as paths only when this holds: a plain
// name in the current directory, no wildcard.
bool UsableLetterFileName(const std::string& name);
// Why a name is not usable: "not a plain file name in the current directory",
// or that it is one of the program's own files.
std::string UnusableLetterFileReason(const std::string& name);

// Record n (from 1) of letter.idx, blank-padded where the file is short;
// nullopt (errno in `error`) when the file cannot be read.
std::optional<LetterIndexRecord> ReadLetterIndex(int n, int& error);

// The seven-line letterhead a new letter starts with, without line ends.
std::vector<std::string> LetterheadTemplate(const PersonRecord& sender);
// The sender's name with the given name first: "Anne Brown " for "Brown Anne";
// empty when the trimmed name has no blank.
std::string TurnedName(const PersonRecord& sender);
