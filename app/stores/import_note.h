#pragma once
// The note of an import under way. An import appends its records to
// recip.dat and recip.idx in one write each; a kill in between (or inside
// one) would leave a part of them, the last record torn. So before it
// appends, the import notes the lengths both files had (written atomically)
// and removes the note once both appends are synced. The next start or
// subcommand that finds the note cuts both files back to those lengths: an
// import is all or nothing.
#include <cstdint>

#include "app/stores/data_files.h"  // kImportNoteFile

// Notes the files' lengths before an append (-1: the file did not exist).
// 0 or errno.
int NoteImport(int64_t dataLength, int64_t indexLength);
// The append is whole: the note goes. 0 or errno.
int ForgetImport();
// Cuts recip.dat and recip.idx back to the noted lengths and removes the
// note; a note that is not one this program wrote, or a file shorter than
// noted, leaves the files alone (and the note, for check to report).
// True when no note is left.
bool RecoverInterruptedImport();
