#include "app/merge_print.h"

void PrintLetters(AppState&, ScreenContext&) {}
