#pragma once
// The file of a letter being added. A new letter is stored when its index
// record is written; until then its file (the letterhead template, then the
// saved text) belongs to no letter, and a kill would leave it behind for the
// next add to take up as if it were the user's. So the add names the file it
// is about to create in temp.new (written atomically) and removes that note
// once the letter is stored or its file is gone.
#include <string>

#include "app/stores/data_files.h"  // kNewLetterNote
#include "app/stores/file_outcome.h"

// Notes that the add is about to create `fileName`.
FileOutcome NoteNewLetterFile(const std::string& fileName);
// Removes the note, if any (the letter is stored, or its file was removed).
void ForgetNewLetterFile();
// Start-up: settles a note an interrupted add left. Only the file the add
// would have made (the next number's, "N.frm") is removed, and only when no
// record names it; any other note leaves every file alone.
void RecoverInterruptedLetterAdd();
// For check: what a note still there means ("temp.new: ..."); empty without one.
std::string UnsettledLetterAddNote();
