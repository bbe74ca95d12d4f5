/*
 * Works out a deletion in memory: the bytes of the new record files and the operations that lead
 * to them, without changing the disk. The recipient plan only copies the records that are not
 * tagged. The letter plan also plays through its own deletes and renames as it goes, since a name
 * freed by one operation may be what the next one needs; the disk is asked only about names not
 * yet looked up or settled. The order of the operations is therefore part of the result.
 */
#include "app/stores/deletion_plan.h"

#include <cerrno>
#include <map>
#include <set>

#include "app/stores/letter_store.h"
#include "app/stores/recipient_store.h"
#include "app/stores/record_files.h"
#include "platform/safe_file.h"

namespace {

std::set<int> TaggedSet(const std::vector<int>& tagged, int count) {
  std::set<int> set;
  for (int r : tagged)
    if (r >= 1 && r <= count) set.insert(r);
  return set;
}

// Which names exist, as the planned operations will leave them.
class PlannedNames {
 public:
  // The disk's answer is kept, and a later set overrides it. An unusable name counts as absent and
  // is not looked up.
  bool present(const std::string& name) {
    auto it = names_.find(name);
    if (it == names_.end()) it = names_.emplace(name, UsableLetterFileName(name) && platform::NameExists(name)).first;
    return it->second;
  }
  void set(const std::string& name, bool there) { names_[name] = there; }

 private:
  std::map<std::string, bool> names_;
};

}  // namespace

FileOutcome FileInTheWay(const std::string& name, const std::string& kept) {
  return {EEXIST, name, "a file of this name is in the way; the letter keeps the name " + kept};
}

RecipientPlan PlanRecipientDeletion(const std::string& data, const std::string& index, int count,
                                    const std::vector<int>& tagged) {
  RecipientPlan plan;
  const std::set<int> deleted = TaggedSet(tagged, count);
  for (int r = 1; r <= count; ++r) {
    if (deleted.count(r)) continue;
    ++plan.survivors;
    // Both files are copied under the same r, so a recipient's data and index records keep the
    // same number.
    plan.newData += RecordAt(data, r, kPersonRecordSize);
    plan.newIndex += RecordAt(index, r, kRecipientIndexRecordSize);
  }
  if (plan.survivors == 0)
    plan.ops = {{OpKind::Remove, 0, kRecipientFile, ""}, {OpKind::Remove, 0, kRecipientIndexFile, ""}};
  else
    plan.ops = {{OpKind::PutInPlace, static_cast<int>(plan.newData.size()), kScratchDataFile, kRecipientFile},
                {OpKind::PutInPlace, static_cast<int>(plan.newIndex.size()), kScratchIndexFile, kRecipientIndexFile}};
  return plan;
}

LetterPlan PlanLetterDeletion(const std::string& index, int count, const std::vector<int>& tagged) {
  LetterPlan plan;
  PlannedNames names;
  const std::set<int> deleted = TaggedSet(tagged, count);
  // How many surviving records name each file: a file that one of them
  // still names is neither removed nor renamed away from the others.
  std::map<std::string, int> survivorsNaming;
  for (int r = 1; r <= count; ++r)
    if (!deleted.count(r))
      ++survivorsNaming[StoredFileName(RecordFromBytes<LetterIndexRecord>(RecordAt(index, r, kLetterIndexRecordSize)))];
  std::set<std::string> removed;
  // Deletes are planned before renames to free their names: with 1.frm to 4.frm and record 2
  // tagged, 2.frm goes, then 3.frm becomes 2.frm and 4.frm becomes 3.frm.
  for (int r : tagged) {
    if (!deleted.count(r)) continue;
    const LetterIndexRecord record = RecordFromBytes<LetterIndexRecord>(RecordAt(index, r, kLetterIndexRecordSize));
    std::string name = StoredFileName(record);
    if (survivorsNaming.count(name) || !removed.insert(name).second) name.clear();  // the record goes, the file stays
    plan.ops.push_back({OpKind::DeleteLetter, r, name, ""});
    if (UsableLetterFileName(name)) names.set(name, false);
  }
  for (int r = 1; r <= count; ++r) {
    if (deleted.count(r)) continue;
    auto record = RecordFromBytes<LetterIndexRecord>(RecordAt(index, r, kLetterIndexRecordSize));
    const int position = ++plan.survivors;
    const std::string from = StoredFileName(record), to = LetterFileName(position);
    if (from != to && survivorsNaming[from] > 1) {
      plan.problems.push_back({EEXIST, from, "named by more than one letter; each keeps the name " + from});
    } else if (from != to) {
      if (names.present(to)) {
        plan.problems.push_back(FileInTheWay(to, from));
      } else {
        if (names.present(from)) {
          // `position` is the record's number in the new index, while the deletes above carry
          // numbers of the old one.
          plan.ops.push_back({OpKind::RenameLetter, position, from, to});
          names.set(from, false);
          names.set(to, true);
        }
        SetField(record.fileName, to);  // a missing file takes its new name at once
      }
    }
    plan.newIndex += RecordBytes(record);
  }
  // Comes last, because a rename that finds a file in the way still has to correct its record in
  // the scratch index.
  plan.ops.push_back({OpKind::PutInPlace, static_cast<int>(plan.newIndex.size()), kScratchIndexFile, kLetterIndexFile});
  return plan;
}
