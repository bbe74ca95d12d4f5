#pragma once
// Deletion of tagged recipients and letters, with compaction of the files.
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

#include "app/app_state.h"
#include "services/screen_context.h"

void DeleteRecipients(AppState& app, ScreenContext& ctx);
void DeleteLetters(AppState& app, ScreenContext& ctx);

// Run at start-up before anything reads the data files: removes what atomic
// writes killed before their rename left behind (temporary files of ours
// only), recovers an interrupted deletion, and removes the file of a letter
// whose add was killed before its index record was written.
void RecoverAtStartUp();

// Finishes a deletion whose journal is still there (a step that failed, or
// an earlier run's). True when no journal is left; otherwise `reason` says
// why it could not be finished.
bool FinishPendingDeletion(std::string& reason);
// Asked first by every flow that writes records or picks them by number:
// while a journal is left, a later replay would undo what the flow wrote (an
// added record appended to the old file, a number from the old list). It
// finishes the journal and takes the record counts afresh from the files;
// when that fails the user is told, and the flow must not go on (true).
bool DeletionBlocksWrites(AppState& app, ScreenContext& ctx);

// Run at start-up before anything reads the record files: finishes or undoes
// a deletion that was interrupted (killed, power lost) so that the old or the
// new records are complete and no scratch file is left (a scratch file's
// atomic write killed before its rename included; a scratch file whose
// record file is missing takes its place). A journal that does not
// read back as one (or names files a deletion never touches) is left alone,
// and later deletions refuse to start until it is gone.
void RecoverInterruptedDeletion();

// The disk work of the two flows, without the screen.
struct FileProblem {
  std::string fileName;
  std::string reason;
};
// Removes the tagged record numbers from recip.dat and recip.idx (both
// removed when none survives). `newCount` receives the number of records
// afterwards. Returns the problems met, for the caller to report.
std::vector<FileProblem> CompactRecipientFiles(int recipientCount, const std::vector<int>& tagged, int& newCount);
// Deletes the tagged letters' files, compacts letter.idx and renames the
// surviving letter files to the numbers of their records.
std::vector<FileProblem> CompactLetterFiles(int letterCount, const std::vector<int>& tagged, int& newCount);

// For tests: called with 1, 2, 3 ... before each change a deletion or a
// recovery makes on disk; a hook that throws stands for a kill at that point.
void SetDeletionStepHook(std::function<void(int step)> hook);
