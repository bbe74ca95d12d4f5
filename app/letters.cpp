#include "app/letters.h"

// The Letters flows come with the letter store; until then they return at once.
void AddLetter(AppState&, ScreenContext&) {}
void EditLetter(AppState&, ScreenContext&) {}
