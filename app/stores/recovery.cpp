/*
 * Runs the three recoveries in a fixed order: import, then deletion, then letter add.
 */
#include "app/stores/recovery.h"

#include "app/stores/deletion_files.h"
#include "app/stores/import_note.h"
#include "app/stores/new_letter_file.h"

void RecoverAtStartUp() {
  RecoverInterruptedImport();
  RecoverInterruptedDeletion();
  RecoverInterruptedLetterAdd();
}
