/*
 * TextEdit returns at once, leaving the lines and readerData as passed.
 */
#include "editor/zktedit.h"

void TextEdit(ScreenContext&, const std::string&, Array<std::string>&, const Array<std::string>&, int16_t&) {}
