#include "app/deletion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <set>
#include <utility>

#include "app/file_errors.h"
#include "app/letters.h"
#include "app/new_letter_file.h"
#include "app/pick_list.h"
#include "app/recipients.h"
#include "app/record_files.h"
#include "app/whole_screen.h"
#include "platform/pc.h"
#include "platform/safe_file.h"

namespace {

constexpr char kScratchData[] = "temp.dat";
constexpr char kScratchIndex[] = "temp.idx";
constexpr char kJournal[] = "temp.jnl";
constexpr char kJournalHeader[] = "PENWRIGHT DELETION\ndone ";
constexpr int kDoneDigits = 8;

struct StepHook {
  std::function<void(int)> hook;
  int step = 0;
};
platform::PcState<StepHook> stepHook;

void Step() {
  StepHook& state = stepHook.get();
  ++state.step;
  if (state.hook) state.hook(state.step);
}

// One operation of the journal.
enum class OpKind : char {
  DeleteLetter = 'D',  // remove file `a` (when its name is usable) and mark record `record` of letter.idx
  RenameLetter = 'N',  // rename `a` to `b`, never replacing; in the way: record `record` of temp.idx keeps `a`
  PutInPlace = 'P',    // rename scratch file `a` over `b`
  Remove = 'U',        // remove `a`
};

struct Op {
  OpKind kind = OpKind::Remove;
  int record = 0;
  std::string a, b;
};

std::string EncodeName(const std::string& name) { return std::to_string(name.size()) + ":" + name; }

bool DecodeName(const std::string& text, std::size_t& pos, std::string& name) {
  std::size_t colon = text.find(':', pos);
  if (colon == std::string::npos || colon == pos) return false;
  std::size_t length = 0;
  for (std::size_t i = pos; i < colon; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    length = length * 10 + static_cast<std::size_t>(text[i] - '0');
    if (length > 4096) return false;
  }
  if (colon + 1 + length > text.size()) return false;
  name = text.substr(colon + 1, length);
  pos = colon + 1 + length;
  return true;
}

std::string DoneText(int done) {
  std::string digits = std::to_string(done);
  return std::string(static_cast<std::size_t>(kDoneDigits) - digits.size(), '0') + digits;
}

std::string EncodeJournal(const std::vector<Op>& ops) {
  std::string text = kJournalHeader + DoneText(0) + "\n";
  for (const Op& op : ops)
    text += std::string(1, static_cast<char>(op.kind)) + " " + std::to_string(op.record) + " " + EncodeName(op.a) +
            " " + EncodeName(op.b) + "\n";
  return text + "end\n";
}

bool RecordNumber(int record) { return record >= 1 && record <= kMaxRecordCount; }

// A journal is read from the current directory like any data file: its
// names and record numbers are used only where a deletion could have put them.
bool OpIsSafe(const Op& op) {
  auto oneOf = [](const std::string& name, std::initializer_list<const char*> names) {
    for (const char* n : names)
      if (name == n) return true;
    return false;
  };
  switch (op.kind) {
    case OpKind::DeleteLetter: return RecordNumber(op.record);
    case OpKind::RenameLetter: return RecordNumber(op.record) && UsableLetterFileName(op.a) && UsableLetterFileName(op.b);
    case OpKind::PutInPlace:
      return oneOf(op.a, {kScratchData, kScratchIndex}) && oneOf(op.b, {kRecipientFile, kRecipientIndexFile, kLetterIndexFile});
    case OpKind::Remove: return oneOf(op.a, {kRecipientFile, kRecipientIndexFile});
  }
  return false;
}

bool DecodeJournal(const std::string& text, std::vector<Op>& ops, int& done) {
  const std::string header = kJournalHeader;
  if (text.compare(0, header.size(), header) != 0) return false;
  std::size_t pos = header.size();
  if (text.size() < pos + kDoneDigits + 1) return false;
  done = 0;
  for (int i = 0; i < kDoneDigits; ++i) {
    char c = text[pos + static_cast<std::size_t>(i)];
    if (c < '0' || c > '9') return false;
    done = done * 10 + (c - '0');
  }
  pos += kDoneDigits + 1;
  ops.clear();
  while (text.compare(pos, 4, "end\n") != 0) {
    if (pos + 2 > text.size()) return false;
    Op op;
    op.kind = static_cast<OpKind>(text[pos]);
    if (std::string("DNPU").find(text[pos]) == std::string::npos || text[pos + 1] != ' ') return false;
    pos += 2;
    std::size_t blank = text.find(' ', pos);
    if (blank == std::string::npos) return false;
    if (std::from_chars(text.data() + pos, text.data() + blank, op.record).ptr != text.data() + blank) return false;
    pos = blank + 1;
    if (!DecodeName(text, pos, op.a) || pos >= text.size() || text[pos] != ' ') return false;
    ++pos;
    if (!DecodeName(text, pos, op.b) || pos >= text.size() || text[pos] != '\n') return false;
    ++pos;
    if (!OpIsSafe(op)) return false;
    ops.push_back(std::move(op));
  }
  return done >= 0 && done <= static_cast<int>(ops.size());
}

bool Exists(const std::string& name) {
  struct stat info {};
  return ::lstat(name.c_str(), &info) == 0;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat x {}, y {};
  return ::lstat(a.c_str(), &x) == 0 && ::lstat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

int SyncDirectory() { return platform::SyncDirectory("."); }

int RemoveFile(const std::string& name) { return platform::RemoveFile(name); }

int RenameNoReplace(const std::string& from, const std::string& to) { return platform::RenameFileNoReplace(from, to); }

// Runs one operation. Returns 0, or errno when the deletion cannot go on
// (it is finished later, from this operation on); a foreign file in the way
// of a renamed letter is noted, and the letter keeps its name.
int ApplyOp(const Op& op, std::vector<FileProblem>& problems) {
  const int64_t recordOffset = static_cast<int64_t>(op.record - 1) * kLetterIndexRecordSize;
  switch (op.kind) {
    case OpKind::DeleteLetter: {
      // A letter file that stays would be in the way of the renumbering and
      // belong to no letter: the deletion stops here and is finished later.
      if (UsableLetterFileName(op.a)) {
        if (int error = RemoveFile(op.a); error != 0) {
          problems.push_back({op.a, ReasonOfErrno(error)});
          return error;
        }
      }
      std::string mark = "XXXX";
      mark.resize(50, ' ');
      platform::WriteAtAndSync(kLetterIndexFile, recordOffset, mark);  // the mark only shows the deletion under way
      return 0;
    }
    case OpKind::RenameLetter: {
      int error = RenameNoReplace(op.a, op.b);
      if (error == EEXIST && SameFile(op.a, op.b)) error = RemoveFile(op.a);  // a link made before a kill
      if (error == ENOENT && Exists(op.b)) error = 0;                          // renamed before a kill
      if (error == 0 || error == ENOENT) return 0;
      if (error != EEXIST) return error;  // tried again when the deletion is finished
      std::string keep = op.a;
      keep.resize(12, ' ');
      if (int patch = platform::WriteAtAndSync(kScratchIndex, recordOffset + 50, keep); patch != 0) return patch;
      problems.push_back({op.b, "a file of this name is in the way; the letter keeps the name " + op.a});
      return 0;
    }
    case OpKind::PutInPlace: {
      const int error = platform::RenameFile(op.a, op.b);
      return error == ENOENT && Exists(op.b) ? 0 : error;
    }
    case OpKind::Remove:
      return RemoveFile(op.a);
  }
  return EINVAL;
}

// Applies the journal's operations from `done` on, then removes the journal.
int RunJournal(const std::vector<Op>& ops, int done, std::vector<FileProblem>& problems) {
  const int64_t doneOffset = static_cast<int64_t>(std::strlen(kJournalHeader));
  for (std::size_t k = static_cast<std::size_t>(done); k < ops.size(); ++k) {
    Step();
    if (int error = ApplyOp(ops[k], problems); error != 0) return error;
    if (int error = SyncDirectory(); error != 0) return error;
    Step();
    if (int error = platform::WriteAtAndSync(kJournal, doneOffset, DoneText(static_cast<int>(k + 1))); error != 0)
      return error;
  }
  Step();
  RemoveFile(kScratchData);
  RemoveFile(kScratchIndex);
  if (int error = RemoveFile(kJournal); error != 0) return error;
  return SyncDirectory();
}

void RemoveScratchFiles() {
  RemoveFile(kScratchData);
  RemoveFile(kScratchIndex);
  SyncDirectory();
}

// Without a journal, scratch files are what an uncommitted deletion left
// beside intact record files, and they go. A record file that is missing
// beside its scratch file is a deletion without a journal (an earlier
// version's) stopped between removing the old file and the rename: there the
// scratch file holds the only copy and takes the record file's place. A
// temp.idx belongs to the recipients when temp.dat is there or recip.idx is
// the one missing of the pair.
void SettleScratchFiles() {
  const bool recipientScratch = Exists(kScratchData) || (Exists(kRecipientFile) && !Exists(kRecipientIndexFile));
  if (Exists(kScratchData) && !Exists(kRecipientFile)) {
    Step();
    RenameNoReplace(kScratchData, kRecipientFile);
    if (!Exists(kRecipientIndexFile)) RenameNoReplace(kScratchIndex, kRecipientIndexFile);
    SyncDirectory();
  } else if (!recipientScratch && Exists(kScratchIndex) && !Exists(kLetterIndexFile)) {
    Step();
    RenameNoReplace(kScratchIndex, kLetterIndexFile);
    SyncDirectory();
  }
  if (Exists(kScratchData) || Exists(kScratchIndex)) {
    Step();
    RemoveScratchFiles();
  }
}

// Writes the journal (the commit point) and applies it. False when the
// journal could not be written: then nothing has changed.
bool CommitAndApply(const std::vector<Op>& ops, std::vector<FileProblem>& problems) {
  Step();
  if (int error = platform::ReplaceFileAtomically(kJournal, EncodeJournal(ops)); error != 0) {
    // Only the directory sync after the rename can fail with the journal in
    // place: then the deletion is committed, and its scratch files are needed.
    if (!Exists(kJournal)) {
      RemoveScratchFiles();
      problems.push_back({kJournal, ReasonOfErrno(error)});
      return false;
    }
    problems.push_back({kJournal, ReasonOfErrno(error)});
  }
  if (int error = RunJournal(ops, 0, problems); error != 0)
    problems.push_back({kJournal, ReasonOfErrno(error) + "; the deletion is finished before anything else is changed"});
  return true;
}

// A journal left by an earlier run must be finished before another deletion
// writes its own.
bool EarlierDeletionPending(std::vector<FileProblem>& problems) {
  std::string reason;
  if (FinishPendingDeletion(reason)) return false;
  problems.push_back({kJournal, "an earlier deletion could not be finished: " + reason});
  return true;
}

std::set<int> TaggedSet(const std::vector<int>& tagged, int count) {
  std::set<int> set;
  for (int r : tagged)
    if (r >= 1 && r <= count) set.insert(r);
  return set;
}

// Which names exist, as the planned operations will leave them.
class PlannedNames {
 public:
  bool present(const std::string& name) {
    auto it = names_.find(name);
    if (it == names_.end()) it = names_.emplace(name, UsableLetterFileName(name) && Exists(name)).first;
    return it->second;
  }
  void set(const std::string& name, bool there) { names_[name] = there; }

 private:
  std::map<std::string, bool> names_;
};

// The operations of a letter deletion and the new index (survivors with the
// names they will have).
struct LetterPlan {
  std::vector<Op> ops;
  std::string newIndex;
  int survivors = 0;
  std::vector<FileProblem> problems;
};

LetterPlan PlanLetterDeletion(const std::string& index, int count, const std::vector<int>& tagged) {
  LetterPlan plan;
  PlannedNames names;
  const std::set<int> deleted = TaggedSet(tagged, count);
  for (int r : tagged) {
    if (!deleted.count(r)) continue;
    const LetterIndexRecord record = RecordFromBytes<LetterIndexRecord>(RecordAt(index, r, kLetterIndexRecordSize));
    const std::string name = StoredFileName(record);
    plan.ops.push_back({OpKind::DeleteLetter, r, name, ""});
    if (UsableLetterFileName(name)) names.set(name, false);
  }
  for (int r = 1; r <= count; ++r) {
    if (deleted.count(r)) continue;
    auto record = RecordFromBytes<LetterIndexRecord>(RecordAt(index, r, kLetterIndexRecordSize));
    const int position = ++plan.survivors;
    const std::string from = StoredFileName(record), to = LetterFileName(position);
    if (from != to) {
      if (names.present(to)) {
        plan.problems.push_back({to, "a file of this name is in the way; the letter keeps the name " + from});
      } else {
        if (names.present(from)) {
          plan.ops.push_back({OpKind::RenameLetter, position, from, to});
          names.set(from, false);
          names.set(to, true);
        }
        SetField(record.fileName, to);  // a missing file takes its new name at once
      }
    }
    plan.newIndex += RecordBytes(record);
  }
  plan.ops.push_back({OpKind::PutInPlace, 0, kScratchIndex, kLetterIndexFile});
  return plan;
}

}  // namespace

void SetDeletionStepHook(std::function<void(int step)> hook) {
  StepHook& state = stepHook.get();
  state.hook = std::move(hook);
  state.step = 0;
}

bool FinishPendingDeletion(std::string& reason) {
  if (!Exists(kJournal)) return true;
  std::string journal;
  if (int error = platform::ReadWholeFile(kJournal, journal); error != 0) {
    reason = ReasonOfErrno(error);
    return !Exists(kJournal);
  }
  std::vector<Op> ops;
  int done = 0;
  if (!DecodeJournal(journal, ops, done)) {
    reason = "it is not a journal this program wrote; it is left alone";
    return false;
  }
  std::vector<FileProblem> problems;
  if (int error = RunJournal(ops, done, problems); error != 0) reason = ReasonOfErrno(error);
  return !Exists(kJournal);
}

bool DeletionBlocksWrites(AppState& app, ScreenContext& ctx) {
  if (!Exists(kJournal)) return false;
  std::string reason;
  if (!FinishPendingDeletion(reason)) {
    ReportFileError(ctx, kJournal,
                    "An earlier deletion could not be finished (" + reason +
                        "). Nothing can be added, changed, deleted or printed until it is.");
    return true;
  }
  app.recipientCount = CountRecords(kRecipientFile, kPersonRecordSize);
  app.letterCount = CountRecords(kLetterIndexFile, kLetterIndexRecordSize);
  return false;
}

void RecoverAtStartUp() {
  // Runs first, so the letter recovery sees letter.idx with any deletion that could be finished
  // already applied.
  RecoverInterruptedDeletion();
  RecoverInterruptedLetterAdd();
}

void RecoverInterruptedDeletion() {
  platform::RemoveLeftoverTemporaries(".");
  std::string journal;
  if (platform::ReadWholeFile(kJournal, journal) == 0) {
    std::vector<Op> ops;
    int done = 0;
    // A journal that is not ours is left alone, and so is everything else.
    if (!DecodeJournal(journal, ops, done)) return;
    std::vector<FileProblem> problems;
    RunJournal(ops, done, problems);
    return;
  }
  SettleScratchFiles();
}

namespace {

// A compaction keeps only the counted records: it refuses a file that holds
// more than the counts allow.
std::vector<FileProblem> TooManyRecordsProblems(std::initializer_list<std::pair<const char*, int>> files) {
  std::vector<FileProblem> problems;
  for (const auto& [fileName, recordSize] : files) {
    const std::string message = TooManyRecords(fileName, recordSize);
    if (!message.empty()) problems.push_back({fileName, message + "; nothing was deleted"});
  }
  return problems;
}

}  // namespace

std::vector<FileProblem> CompactRecipientFiles(int recipientCount, const std::vector<int>& tagged, int& newCount) {
  newCount = recipientCount;
  std::vector<FileProblem> problems = TooManyRecordsProblems({{kRecipientFile, kPersonRecordSize},
                                                             {kRecipientIndexFile, kRecipientIndexRecordSize}});
  if (!problems.empty()) return problems;
  if (EarlierDeletionPending(problems)) return problems;
  std::string data, index;
  if (int error = platform::ReadWholeFile(kRecipientFile, data); error != 0) return {{kRecipientFile, ReasonOfErrno(error)}};
  if (int error = platform::ReadWholeFile(kRecipientIndexFile, index); error != 0 && error != ENOENT)
    return {{kRecipientIndexFile, ReasonOfErrno(error)}};
  const std::set<int> deleted = TaggedSet(tagged, recipientCount);
  std::string newData, newIndex;
  int survivors = 0;
  for (int r = 1; r <= recipientCount; ++r) {
    if (deleted.count(r)) continue;
    ++survivors;
    newData += RecordAt(data, r, kPersonRecordSize);
    newIndex += RecordAt(index, r, kRecipientIndexRecordSize);
  }
  std::vector<Op> ops;
  if (survivors == 0) {
    ops = {{OpKind::Remove, 0, kRecipientFile, ""}, {OpKind::Remove, 0, kRecipientIndexFile, ""}};
  } else {
    for (auto [name, bytes] : {std::pair{kScratchData, &newData}, std::pair{kScratchIndex, &newIndex}}) {
      Step();
      if (int error = platform::ReplaceFileAtomically(name, *bytes); error != 0) {
        RemoveScratchFiles();
        return {{name, ReasonOfErrno(error)}};
      }
    }
    ops = {{OpKind::PutInPlace, 0, kScratchData, kRecipientFile}, {OpKind::PutInPlace, 0, kScratchIndex, kRecipientIndexFile}};
  }
  if (CommitAndApply(ops, problems)) newCount = survivors;
  return problems;
}

std::vector<FileProblem> CompactLetterFiles(int letterCount, const std::vector<int>& tagged, int& newCount) {
  newCount = letterCount;
  std::vector<FileProblem> problems = TooManyRecordsProblems({{kLetterIndexFile, kLetterIndexRecordSize}});
  if (!problems.empty()) return problems;
  if (EarlierDeletionPending(problems)) return problems;
  std::string index;
  if (int error = platform::ReadWholeFile(kLetterIndexFile, index); error != 0) return {{kLetterIndexFile, ReasonOfErrno(error)}};
  LetterPlan plan = PlanLetterDeletion(index, letterCount, tagged);
  Step();
  if (int error = platform::ReplaceFileAtomically(kScratchIndex, plan.newIndex); error != 0) {
    RemoveScratchFiles();
    return {{kScratchIndex, ReasonOfErrno(error)}};
  }
  if (CommitAndApply(plan.ops, plan.problems)) newCount = plan.survivors;
  return plan.problems;
}

namespace {

void ReportAll(ScreenContext& ctx, const std::vector<FileProblem>& problems) {
  for (const FileProblem& p : problems) ReportFileError(ctx, p.fileName, p.reason);
}

}  // namespace

void DeleteRecipients(AppState& app, ScreenContext& ctx) {
  if (DeletionBlocksWrites(app, ctx) || app.recipientCount == 0) return;
  if (const auto refused = TooManyRecordsProblems({{kRecipientFile, kPersonRecordSize},
                                                   {kRecipientIndexFile, kRecipientIndexRecordSize}});
      !refused.empty())
    return ReportAll(ctx, {refused.front()});  // one refusal is enough
  const int screen = SaveWholeScreen(ctx);
  PickResult pick = PickList(app, ctx, PickKind::Recipients, "TAG Recipients To DELETE ", 7, true);
  if (!pick.cancelled && !pick.tagged.empty()) {
    int newCount = app.recipientCount;
    std::vector<FileProblem> problems = CompactRecipientFiles(app.recipientCount, pick.tagged, newCount);
    app.recipientCount = static_cast<int16_t>(newCount);
    ReportAll(ctx, problems);
  }
  RestoreWholeScreen(ctx, screen);
}

void DeleteLetters(AppState& app, ScreenContext& ctx) {
  if (DeletionBlocksWrites(app, ctx) || app.letterCount == 0) return;
  if (const auto refused = TooManyRecordsProblems({{kLetterIndexFile, kLetterIndexRecordSize}}); !refused.empty())
    return ReportAll(ctx, refused);
  const int screen = SaveWholeScreen(ctx);
  PickResult pick = PickList(app, ctx, PickKind::Letters, "TAG Letters To DELETE ", 8, true);
  if (!pick.cancelled) {
    int newCount = app.letterCount;
    std::vector<FileProblem> problems = CompactLetterFiles(app.letterCount, pick.tagged, newCount);
    app.letterCount = static_cast<int16_t>(newCount);
    ReportAll(ctx, problems);
  }
  RestoreWholeScreen(ctx, screen);
}
