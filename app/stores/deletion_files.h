#pragma once
// The disk work of a deletion of tagged recipients or letters: the record
// files compacted and the letter files renumbered, and the recovery of a
// deletion that was interrupted.
//
// A deletion never loses data, whenever it is interrupted. It runs in three
// phases:
//  1. Prepare: the surviving records are written to the scratch files
//     temp.dat and temp.idx (each written, synced and renamed into place
//     whole). Nothing the user owns has changed; an interruption here is
//     undone at the next start by removing the scratch files.
//  2. Commit: the journal temp.jnl is written atomically. It lists every
//     remaining operation in order (delete a letter file and mark its
//     record, rename a letter file without replacing, put a scratch file in
//     place of a record file, remove a record file) and a count of the
//     operations done. From the moment it exists the deletion is finished
//     forwards, never undone.
//  3. Apply: each operation runs, the directory is synced, then the count
//     is advanced and synced. After a kill, recovery replays from the count:
//     every operation before it is done, and the one at it is safe to run
//     again (a delete of a missing file is done; a rename whose source is
//     gone and target present is done; a scratch file already put in place
//     is gone). No operation after the count can have run, so a replayed
//     delete never meets a file that a later rename created.
// recip.dat and recip.idx are each replaced by one rename, and both renames
// are in the journal, so after recovery both hold the old records (before
// the commit) or both the new ones. Letter files are renamed only onto names
// that are free: a file in the way is reported and left alone, and the
// letter keeps its old name in the index.
#include <functional>
#include <string>
#include <vector>

#include "app/stores/file_outcome.h"

// Removes the tagged record numbers from recip.dat and recip.idx (both
// removed when none survives). `newCount` receives the number of records
// afterwards. Returns the problems met, for the caller to report.
std::vector<FileOutcome> CompactRecipientFiles(int recipientCount, const std::vector<int>& tagged, int& newCount);
// Deletes the tagged letters' files, compacts letter.idx and renames the
// surviving letter files to the numbers of their records.
std::vector<FileOutcome> CompactLetterFiles(int letterCount, const std::vector<int>& tagged, int& newCount);

// A compaction keeps only the counted records: it refuses a record file that
// holds more than the counts allow. These are its refusals (none when it can
// go on), for a flow to show before anything is tagged.
std::vector<FileOutcome> RecipientDeletionRefusals();
std::vector<FileOutcome> LetterDeletionRefusals();

// Finishes a deletion whose journal is still there (a step that failed, or
// an earlier run's). True when no journal is left; otherwise `reason` says
// why it could not be finished.
bool FinishPendingDeletion(std::string& reason);

// Run at start-up before anything reads the record files: finishes or undoes
// a deletion that was interrupted (killed, power lost) so that the old or the
// new records are complete and no scratch file is left (a scratch file's
// atomic write killed before its rename included; a scratch file whose
// record file is missing takes its place). A journal that does not
// read back as one (or names files a deletion never touches) is left alone,
// and later deletions refuse to start until it is gone.
void RecoverInterruptedDeletion();

// For tests: called with 1, 2, 3 ... before each change a deletion or a
// recovery makes on disk; a hook that throws stands for a kill at that point.
void SetDeletionStepHook(std::function<void(int step)> hook);
