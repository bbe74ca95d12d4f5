#pragma once
// The menu bar (ZKP123): one row of choices with descriptions and hot letters.
#include <cstdint>
#include <string>

#include "platform/array.h"
#include "services/screen_context.h"

// Shows the bar, lets the user choose, returns with the result in ctx.
// Texts too wide for the bar are cut in `items`.
// Reads TopRow (the bar's row), LeftCol, RightCol, ScreenCols, HelpRow,
// MenuAttr, MenuBarAttr, HotAttr, HelpAttr, StartChoice, WidgetMode,
// ExitOnOutside, ErrorSound (nonzero: a refused key sounds), RightClickChar,
// RightClickScan. Writes Choice, the ending event (CharOrRow, ScanOrCol,
// LeftButton, RightButton, ShiftState), and Option1 and LastIndex (1 and the
// number of choices shown, for the mouse hit test).
void MenuBar(ScreenContext& ctx, Array<std::string>& items, Array<int16_t>& hotPos, Array<std::string>& descriptions,
             Array<std::string>& exitKeys, Array<int16_t>& itemData);
