#pragma once
// The recipient store: recip.dat, one 196-byte person record each, and its
// name index recip.idx, record n of which holds record n's name field.
#include <functional>
#include <string>
#include <string_view>

#include "app/stores/app_state.h"
#include "app/stores/data_files.h"
#include "app/stores/file_outcome.h"

// kRewriteNoteFile is present while a record of both files is being
// rewritten in place. Start-up compares the files only by length, which a
// rewrite cut short by a kill does not change: the note tells it to compare
// them record by record.

// Writes `recipient` as record n of recip.dat and `recipientIndex` as record
// n of recip.idx, both synced. When either write fails both files are put
// back as they were and the failure is returned.
FileOutcome WriteRecipient(const AppState& app, int n);
// The one writer of both files: `data` as records n, n+1, ... of recip.dat
// and `index` as the same records of recip.idx (whole records each, as many
// in both), each synced. When either write fails, or `settle` (run once both
// are synced, when given) fails, both files are put back as they were and the
// failure is returned.
FileOutcome WriteRecipientRecords(int n, std::string_view data, std::string_view index,
                                  const std::function<FileOutcome()>& settle = {});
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
