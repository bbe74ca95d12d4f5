#pragma once
// The data files: the program's own files in the data directory, by name.
// The record files, and the notes and scratch files its flows leave while
// they run (the units that write them say what each holds). No name that
// comes from outside (a letter record, a printer target, an output path) may
// lead the program to write, replace or remove one of them.
#include <string_view>

// The record files.
inline constexpr const char* kRecipientFile = "recip.dat";
inline constexpr const char* kRecipientIndexFile = "recip.idx";
inline constexpr const char* kSenderFile = "user.dat";
inline constexpr char kLetterIndexFile[] = "letter.idx";

// The notes and scratch files.
inline constexpr const char* kRewriteNoteFile = "recip.upd";  // a recipient record rewritten in place
inline constexpr char kImportNoteFile[] = "recip.add";        // an import appending
inline constexpr char kNewLetterNote[] = "temp.new";          // a letter being added
inline constexpr char kDeletionJournalFile[] = "temp.jnl";    // a deletion under way
// The scratch files a deletion writes the surviving records to before its
// journal commits it.
inline constexpr char kScratchDataFile[] = "temp.dat";
inline constexpr char kScratchIndexFile[] = "temp.idx";

inline constexpr const char* kOwnFileNames[] = {
    kRecipientFile,  kRecipientIndexFile, kSenderFile,          kLetterIndexFile, kRewriteNoteFile,
    kImportNoteFile, kNewLetterNote,      kDeletionJournalFile, kScratchDataFile, kScratchIndexFile,
};

// One of the names above.
inline bool IsOwnFileName(std::string_view name) {
  for (const char* own : kOwnFileNames)
    if (name == own) return true;
  return false;
}
