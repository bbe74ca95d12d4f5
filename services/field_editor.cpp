#include "services/field_editor.h"

std::string EditField(std::string_view text, ScreenContext&) { return std::string(text); }
int StuffKeys(std::string_view) { return -1; }
