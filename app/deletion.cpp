#include "app/deletion.h"

void DeleteRecipients(AppState&, ScreenContext&) {}
void DeleteLetters(AppState&, ScreenContext&) {}
void RecoverInterruptedDeletion() {}
