#pragma once
// The one procedure through which recipients and letters are listed, sorted,
// picked and tagged.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/stores/app_state.h"
#include "app/stores/list_order.h"
#include "services/screen_context.h"

struct PickResult {
  bool cancelled = true;
  int exitScan = 0;           // the scan code of the extra key that ended the list (PickOptions::exits); 0 for Enter
  int chosen = 0;             // record number of the chosen entry
  std::vector<int> tagged;    // with tagging: record numbers of tagged entries, in list order
};

// What a flow adds to its pick list.
struct PickOptions {
  // When set, F2 runs it for the record number of the highlighted entry; it
  // puts back whatever it draws, so the list goes on where it was.
  std::function<void(int recordNumber)> preview;
  // In tag mode, when set: asked after Enter with the tagged record numbers
  // (at least one) and the text of the first of them (name or description,
  // without trailing blanks). False goes back to the list with the tags and
  // the highlight as they were.
  std::function<bool(const std::vector<int>& tagged, const std::string& firstText)> confirm;
  // Function keys that end the list, as Enter does, for something else to be
  // done with the highlighted entry; each shown on row 25 ("F3", " envelopes  ").
  struct Exit {
    uint8_t scan;
    const char* key;
    const char* text;
  };
  std::vector<Exit> exits;
};

// Builds the sorted entries from the index file of `kind`, draws the title box
// and runs the list box, with the keys and (in tag mode) the count on row 25.
// ESC, a right click and a left click outside the list cancel. The caller
// checks the count first and saves and restores the whole screen around it.
PickResult PickList(AppState& app, ScreenContext& ctx, PickKind kind, const std::string& title, int titleColumn,
                    bool tagging, const PickOptions& options = {});

// Row 25 while a pick list runs: what the keys do and, in tag mode, how many
// of the n entries are tagged ("12 of 1,000 tagged").
void DrawPickHints(const ScreenContext& ctx, bool tagging, bool preview, int tagged, int n,
                   const std::vector<PickOptions::Exit>& exits = {});