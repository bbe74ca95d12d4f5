/*
 * Runs the start-up recoveries in a fixed order: import, deletion, new letter.
 */
#include "app/recovery.h"

#include "app/deletion_files.h"
#include "app/import_note.h"
#include "app/new_letter_file.h"

void RecoverAtStartUp() {
  RecoverInterruptedImport();
  RecoverInterruptedDeletion();
  RecoverInterruptedLetterAdd();
}
