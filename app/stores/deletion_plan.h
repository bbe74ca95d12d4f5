#pragma once
// What a deletion is to do, worked out from the record files before anything
// changes: the records that survive, in their order, and the journal's
// operations that put them in place. Letter files are renamed only onto
// names that are free, as the planned operations will leave them; a letter
// whose new name is taken keeps its old one.
#include <string>
#include <vector>

#include "app/stores/deletion_journal.h"
#include "app/stores/file_outcome.h"

// The new recipient files (for the scratch files) and the operations that
// put them in place, or remove both record files when no record survives.
struct RecipientPlan {
  std::vector<Op> ops;
  std::string newData, newIndex;
  int survivors = 0;
};
// `data` and `index` are the whole of recip.dat and recip.idx; records short
// of their size are blank-padded. Tagged numbers outside 1..count are left
// out.
RecipientPlan PlanRecipientDeletion(const std::string& data, const std::string& index, int count,
                                    const std::vector<int>& tagged);

// The new letter.idx (survivors, with the names they will have), the
// operations, and a problem for each letter that keeps its name.
struct LetterPlan {
  std::vector<Op> ops;
  std::string newIndex;
  int survivors = 0;
  std::vector<FileOutcome> problems;
};
// `index` is the whole of letter.idx. Asks the disk which letter files exist.
LetterPlan PlanLetterDeletion(const std::string& index, int count, const std::vector<int>& tagged);

// The problem of a letter that keeps the name `kept` because a file that is
// none of its letters is in the way at `name`.
FileOutcome FileInTheWay(const std::string& name, const std::string& kept);
