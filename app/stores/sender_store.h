#pragma once
// The sender store: the sender's personal data in user.dat, one person
// record (the letterhead of a new letter, <MYNOTE1> and <MYNOTE2> of the
// merge).
#include "app/stores/app_state.h"
#include "app/stores/data_files.h"  // kSenderFile
#include "app/stores/file_outcome.h"

// Reads user.dat's record into `sender`; a failure (a missing file included:
// ENOENT) leaves `sender` as it was.
FileOutcome ReadSender(PersonRecord& sender);
// Replaces user.dat with `sender` as its one record, atomically.
FileOutcome WriteSender(const AppState& app);
