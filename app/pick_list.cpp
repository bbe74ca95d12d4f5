/*
 * Answers every call with a default PickResult: cancelled, nothing chosen, nothing tagged.
 */
#include "app/pick_list.h"

PickResult PickList(AppState&, ScreenContext&, PickKind, const std::string&, int, bool) { return {}; }
