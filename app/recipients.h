#pragma once
// The recipient store (recip.dat with its name index recip.idx) and the
// eight-field data-entry form, which the sender's personal data uses too.
#include <string>

#include "app/app_state.h"
#include "app/record_files.h"
#include "services/screen_context.h"

inline constexpr const char* kRecipientFile = "recip.dat";
inline constexpr const char* kRecipientIndexFile = "recip.idx";

// Recipients sub-menu items 1 and 2.
void AddRecipient(AppState& app, ScreenContext& ctx);
void EditRecipient(AppState& app, ScreenContext& ctx);

// Draws the form: the field box, the header box with the add or edit header
// (by recipientEditing) and the eight labels.
void RecipientForm(const AppState& app, ScreenContext& ctx);
// Shows and edits the eight fields of `record` in place: 1 when saved with
// F1, 0 when left with ESC.
int EnterPersonFields(PersonRecord& record, ScreenContext& ctx);

// Writes `recipient` as record n of recip.dat and `recipientIndex` as record
// n of recip.idx, both synced. When either write fails both files are put
// back as they were and the failure is returned.
FileOutcome WriteRecipient(const AppState& app, int n);
// Reads record n of recip.dat into `recipient` (blank-padded past the end).
FileOutcome ReadRecipient(AppState& app, int n);

// Start-up: recip.idx holds the name fields of the first `count` records of
// recip.dat. Only the lengths are compared (a deep comparison of every name
// is the check subcommand's work); when they disagree, recip.dat is read
// whole and recip.idx rebuilt from it atomically, and `rebuilt` tells so.
// A missing recip.dat leaves recip.idx alone; one that cannot be read (a
// directory, a FIFO, a dangling link, no permission) is a failure and
// neither file is touched; nor is either when one holds more records than
// the counts allow.
FileOutcome CheckRecipientIndex(int count, bool& rebuilt);

// The 196 bytes of a person record and back (a short text is blank-padded).
std::string PersonBytes(const PersonRecord& record);
PersonRecord PersonFromBytes(std::string_view bytes);
