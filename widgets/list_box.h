#pragma once
// The list box (ZKPTBOX): pick and tag from a list.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/array.h"
#include "services/screen_context.h"

// Runs the list box; the result is in ctx (Choice, CharOrRow) and, in tag
// mode (tags.ubound() == entries.ubound()), in `tags` (-1 = tagged).
// Reads TopRow, LeftCol, BottomRow, RightCol (the window, frame included),
// BoxStyle, FrameAttr, TextAttr (also untagged entries) and the shadow
// fields for DrawBox, BarAttr, MarkAttr, WidgetMode, Choice (the entry
// highlighted first), WrapAround, ExitOnOutside, ErrorSound (0: a refused
// key sounds), RightClickChar, RightClickScan, ListState. Writes Choice,
// ListState, the ending event (CharOrRow, ScanOrCol, LeftButton,
// RightButton), and Option1 and LastIndex (for the mouse hit test).
void ListBox(ScreenContext& ctx, Array<std::string>& entries, Array<int16_t>& tags, Array<std::string>& exitKeys,
             Array<int16_t>& itemData);

// What a caller adds to the list box, in keys the list box leaves unanswered
// and on the screen outside its window.
struct ListBoxExtras {
  // Called once the list is shown, and in tag mode after every change of the
  // number of tagged entries (tagged of n).
  std::function<void(int tagged, int n)> shown;
  // Offered every key the list box would refuse (`key` in key-string form,
  // `highlighted` the highlighted entry); true when it was handled. Whatever
  // it draws it must put back before it returns.
  std::function<bool(const std::string& key, int highlighted)> otherKey;
};

// The list box with the caller's extras. Both forms also answer, in every
// list, typed characters (the highlight jumps to the first entry, from the
// top, that starts with the text typed so far, letters compared without
// regard to case; a pause of a second starts a new text, Backspace shortens
// it) and, in tag mode, + (tag all), - (untag all) and * (invert all).
void ListBox(ScreenContext& ctx, Array<std::string>& entries, Array<int16_t>& tags, Array<std::string>& exitKeys,
             Array<int16_t>& itemData, const ListBoxExtras& extras);

// The pause after which typed characters start a new search text.
inline constexpr int kTypeAheadResetMs = 1000;
