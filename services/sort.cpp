#include "services/sort.h"

int SortArray(Array<std::string>&, const ScreenContext&) { return 0; }
