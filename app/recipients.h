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

// Start-up: makes recip.idx the copy of the name fields of the first `count`
// records of recip.dat, rebuilding it atomically when its length or content
// disagrees. `rebuilt` tells whether it was rewritten.
FileOutcome CheckRecipientIndex(int count, bool& rebuilt);

// The 196 bytes of a person record and back (a short text is blank-padded).
std::string PersonBytes(const PersonRecord& record);
PersonRecord PersonFromBytes(std::string_view bytes);
