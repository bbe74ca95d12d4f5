#pragma once
// The deletion journal temp.jnl as text: the operations a committed deletion
// still has to run, in order, and how many of them are done. It reads
//   PENWRIGHT DELETION
//   done 00000000
//   one line per operation: its kind, a record number and two names
//   end
// each name written as its length, ':' and its bytes. The count of done
// operations has a fixed width, so that it is advanced in place.
#include <cstdint>
#include <string>
#include <vector>

#include "app/stores/data_files.h"  // kDeletionJournalFile, and the scratch files kScratchDataFile, kScratchIndexFile

// One operation of the journal.
enum class OpKind : char {
  DeleteLetter = 'D',  // remove file `a` (when its name is usable) and mark record `record` of letter.idx
  RenameLetter = 'N',  // rename `a` to `b`, never replacing; in the way: record `record` of temp.idx keeps `a`
  PutInPlace = 'P',    // rename scratch file `a` over `b`; `record` is a's length (0: not known)
  Remove = 'U',        // remove `a`
};

struct Op {
  OpKind kind = OpKind::Remove;
  int record = 0;
  std::string a, b;
};

// The journal of `ops` with none of them done.
std::string EncodeJournal(const std::vector<Op>& ops);
// Reads a journal back. A journal is read from the current directory like
// any data file: false, unless it is whole and every name and record number
// in it is one a deletion could have written there.
bool DecodeJournal(const std::string& text, std::vector<Op>& ops, int& done);

// Where the count of done operations lies in the journal, and its bytes
// when `done` operations are done.
int64_t DoneCountOffset();
std::string DoneCountText(int done);
