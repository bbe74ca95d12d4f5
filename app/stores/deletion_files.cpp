#include "app/stores/deletion_files.h"

#include <cerrno>
#include <initializer_list>
#include <utility>

#include "app/stores/deletion_journal.h"
#include "app/stores/deletion_plan.h"
#include "app/stores/error_texts.h"
#include "app/stores/letter_store.h"
#include "app/stores/recipient_store.h"
#include "app/stores/record_files.h"
#include "platform/pc.h"
#include "platform/safe_file.h"

namespace {

// ---- Running the journal ----------------------------------------------------

struct StepHook {
  std::function<void(int)> hook;
  int step = 0;
};
platform::PcState<StepHook> stepHook;

// The error of a scratch file that is not the length its journal expects.
constexpr int kScratchCut = EBADMSG;

std::string JournalReason(int error) {
  return error == kScratchCut ? "a scratch file is not the length its journal expects and is not put in place"
                              : ReasonOfErrno(error);
}

void Step() {
  StepHook& state = stepHook.get();
  ++state.step;
  if (state.hook) state.hook(state.step);
}

// Runs one operation. Returns 0, or errno when the deletion cannot go on
// (it is finished later, from this operation on); a foreign file in the way
// of a renamed letter is noted, and the letter keeps its name.
int ApplyOp(const Op& op, std::vector<FileOutcome>& problems) {
  const int64_t recordOffset = static_cast<int64_t>(op.record - 1) * kLetterIndexRecordSize;
  switch (op.kind) {
    case OpKind::DeleteLetter: {
      // A letter file that stays would be in the way of the renumbering and
      // belong to no letter: the deletion stops here and is finished later.
      if (UsableLetterFileName(op.a)) {
        if (int error = platform::RemoveFile(op.a); error != 0) {
          problems.push_back({error, op.a});
          return error;
        }
      }
      std::string mark = "XXXX";
      mark.resize(50, ' ');
      platform::WriteAtAndSync(kLetterIndexFile, recordOffset, mark);  // the mark only shows the deletion under way
      return 0;
    }
    case OpKind::RenameLetter: {
      int error = platform::RenameFileNoReplace(op.a, op.b);
      if (error == EEXIST && platform::SameFile(op.a, op.b))
        error = platform::RemoveFile(op.a);  // a link made before a kill
      if (error == ENOENT && platform::NameExists(op.b)) error = 0;  // renamed before a kill
      if (error == 0 || error == ENOENT) return 0;
      if (error != EEXIST) return error;  // tried again when the deletion is finished
      std::string keep = op.a;
      keep.resize(12, ' ');
      if (int patch = platform::WriteAtAndSync(kScratchIndexFile, recordOffset + 50, keep); patch != 0) return patch;
      problems.push_back(FileInTheWay(op.b, op.a));
      return 0;
    }
    case OpKind::PutInPlace: {
      // A scratch file cut short (or grown) since it was written is never installed.
      if (op.record > 0 && platform::NameExists(op.a) && FileLength(op.a) != op.record) return kScratchCut;
      const int error = platform::RenameFile(op.a, op.b);
      return error == ENOENT && platform::NameExists(op.b) ? 0 : error;
    }
    case OpKind::Remove:
      return platform::RemoveFile(op.a);
  }
  return EINVAL;
}

// Applies the journal's operations from `done` on, then removes the journal.
int RunJournal(const std::vector<Op>& ops, int done, std::vector<FileOutcome>& problems) {
  for (std::size_t k = static_cast<std::size_t>(done); k < ops.size(); ++k) {
    Step();
    if (int error = ApplyOp(ops[k], problems); error != 0) return error;
    if (int error = platform::SyncDirectory("."); error != 0) return error;
    Step();
    if (int error = platform::WriteAtAndSync(kDeletionJournalFile, DoneCountOffset(),
                                             DoneCountText(static_cast<int>(k + 1)));
        error != 0)
      return error;
  }
  Step();
  platform::RemoveFile(kScratchDataFile);
  platform::RemoveFile(kScratchIndexFile);
  if (int error = platform::RemoveFile(kDeletionJournalFile); error != 0) return error;
  return platform::SyncDirectory(".");
}

// ---- The scratch files ------------------------------------------------------

void RemoveScratchFiles() {
  platform::RemoveFile(kScratchDataFile);
  platform::RemoveFile(kScratchIndexFile);
  platform::SyncDirectory(".");
}

// Without a journal, scratch files are what an uncommitted deletion left
// beside intact record files, and they go. A record file that is missing
// beside its scratch file is a deletion without a journal (an earlier
// version's) stopped between removing the old file and the rename: there the
// scratch file holds the only copy and takes the record file's place. A
// temp.idx belongs to the recipients when temp.dat is there or recip.idx is
// the one missing of the pair.
void SettleScratchFiles() {
  const bool recipientScratch = platform::NameExists(kScratchDataFile) ||
                                (platform::NameExists(kRecipientFile) && !platform::NameExists(kRecipientIndexFile));
  if (platform::NameExists(kScratchDataFile) && !platform::NameExists(kRecipientFile)) {
    Step();
    platform::RenameFileNoReplace(kScratchDataFile, kRecipientFile);
    if (!platform::NameExists(kRecipientIndexFile)) platform::RenameFileNoReplace(kScratchIndexFile, kRecipientIndexFile);
    platform::SyncDirectory(".");
  } else if (!recipientScratch && platform::NameExists(kScratchIndexFile) && !platform::NameExists(kLetterIndexFile)) {
    Step();
    platform::RenameFileNoReplace(kScratchIndexFile, kLetterIndexFile);
    platform::SyncDirectory(".");
  }
  if (platform::NameExists(kScratchDataFile) || platform::NameExists(kScratchIndexFile)) {
    Step();
    RemoveScratchFiles();
  }
}

// ---- Starting a deletion ----------------------------------------------------

// Writes the journal (the commit point) and applies it. False when the
// journal could not be written: then nothing has changed.
bool CommitAndApply(const std::vector<Op>& ops, std::vector<FileOutcome>& problems) {
  Step();
  if (int error = platform::ReplaceFileAtomically(kDeletionJournalFile, EncodeJournal(ops)); error != 0) {
    // Only the directory sync after the rename can fail with the journal in
    // place: then the deletion is committed, and its scratch files are needed.
    problems.push_back({error, kDeletionJournalFile});
    if (!platform::NameExists(kDeletionJournalFile)) {
      RemoveScratchFiles();
      return false;
    }
  }
  if (int error = RunJournal(ops, 0, problems); error != 0)
    problems.push_back({error, kDeletionJournalFile,
                        JournalReason(error) + "; the deletion is finished before anything else is changed"});
  return true;
}

// A journal left by an earlier run must be finished before another deletion
// writes its own.
bool EarlierDeletionPending(std::vector<FileOutcome>& problems) {
  std::string reason;
  if (FinishPendingDeletion(reason)) return false;
  problems.push_back({EBUSY, kDeletionJournalFile, "an earlier deletion could not be finished: " + reason});
  return true;
}

// Writes each scratch file whole. When one cannot be written, the scratch
// files are removed and the failure returned.
FileOutcome WriteScratchFiles(std::initializer_list<std::pair<const char*, const std::string*>> files) {
  for (auto [name, bytes] : files) {
    Step();
    if (int error = platform::ReplaceFileAtomically(name, *bytes); error != 0) {
      RemoveScratchFiles();
      return {error, name};
    }
  }
  return {};
}

// A compaction keeps only the counted records: it refuses a file that holds
// more than the counts allow.
std::vector<FileOutcome> TooManyRecordsProblems(std::initializer_list<std::pair<const char*, int>> files) {
  std::vector<FileOutcome> problems;
  for (const auto& [fileName, recordSize] : files) {
    const std::string message = TooManyRecords(fileName, recordSize);
    if (!message.empty()) problems.push_back({EFBIG, fileName, message + "; nothing was deleted"});
  }
  return problems;
}

}  // namespace

// ---- Refusals, and a deletion left unfinished -------------------------------

std::vector<FileOutcome> RecipientDeletionRefusals() {
  return TooManyRecordsProblems({{kRecipientFile, kPersonRecordSize}, {kRecipientIndexFile, kRecipientIndexRecordSize}});
}

std::vector<FileOutcome> LetterDeletionRefusals() {
  return TooManyRecordsProblems({{kLetterIndexFile, kLetterIndexRecordSize}});
}

void SetDeletionStepHook(std::function<void(int step)> hook) {
  StepHook& state = stepHook.get();
  state.hook = std::move(hook);
  state.step = 0;
}

bool FinishPendingDeletion(std::string& reason) {
  if (!platform::NameExists(kDeletionJournalFile)) return true;
  std::string journal;
  if (int error = platform::ReadWholeFile(kDeletionJournalFile, journal); error != 0) {
    reason = ReasonOfErrno(error);
    return !platform::NameExists(kDeletionJournalFile);
  }
  std::vector<Op> ops;
  int done = 0;
  if (!DecodeJournal(journal, ops, done)) {
    reason = "it is not a journal this program wrote; it is left alone";
    return false;
  }
  std::vector<FileOutcome> problems;
  if (int error = RunJournal(ops, done, problems); error != 0) reason = JournalReason(error);
  return !platform::NameExists(kDeletionJournalFile);
}

void RecoverInterruptedDeletion() {
  platform::RemoveLeftoverTemporaries(".", true);  // run under the directory's exclusive lock
  std::string journal;
  if (platform::ReadWholeFile(kDeletionJournalFile, journal) == 0) {
    std::vector<Op> ops;
    int done = 0;
    // A journal that is not ours is left alone, and so is everything else.
    if (!DecodeJournal(journal, ops, done)) return;
    std::vector<FileOutcome> problems;
    RunJournal(ops, done, problems);
    return;
  }
  SettleScratchFiles();
}

// ---- Compacting the record files --------------------------------------------

std::vector<FileOutcome> CompactRecipientFiles(int recipientCount, const std::vector<int>& tagged, int& newCount) {
  newCount = recipientCount;
  std::vector<FileOutcome> problems = RecipientDeletionRefusals();
  if (!problems.empty()) return problems;
  if (EarlierDeletionPending(problems)) return problems;
  std::string data, index;
  if (int error = platform::ReadWholeFile(kRecipientFile, data); error != 0) return {{error, kRecipientFile}};
  if (int error = platform::ReadWholeFile(kRecipientIndexFile, index); error != 0 && error != ENOENT)
    return {{error, kRecipientIndexFile}};
  const RecipientPlan plan = PlanRecipientDeletion(data, index, recipientCount, tagged);
  if (plan.survivors > 0)
    if (FileOutcome failed = WriteScratchFiles({{kScratchDataFile, &plan.newData}, {kScratchIndexFile, &plan.newIndex}});
        !failed.ok())
      return {failed};
  if (CommitAndApply(plan.ops, problems)) newCount = plan.survivors;
  return problems;
}

std::vector<FileOutcome> CompactLetterFiles(int letterCount, const std::vector<int>& tagged, int& newCount) {
  newCount = letterCount;
  std::vector<FileOutcome> problems = LetterDeletionRefusals();
  if (!problems.empty()) return problems;
  if (EarlierDeletionPending(problems)) return problems;
  std::string index;
  if (int error = platform::ReadWholeFile(kLetterIndexFile, index); error != 0) return {{error, kLetterIndexFile}};
  LetterPlan plan = PlanLetterDeletion(index, letterCount, tagged);
  if (FileOutcome failed = WriteScratchFiles({{kScratchIndexFile, &plan.newIndex}}); !failed.ok()) return {failed};
  if (CommitAndApply(plan.ops, plan.problems)) newCount = plan.survivors;
  return plan.problems;
}
