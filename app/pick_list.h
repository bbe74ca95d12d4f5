#pragma once
// The one procedure through which recipients and letters are listed, sorted,
// picked and tagged.
#include <cstdint>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "services/screen_context.h"

enum class PickKind { Recipients, Letters };

struct PickResult {
  bool cancelled = true;
  int chosen = 0;             // record number of the chosen entry
  std::vector<int> tagged;    // with tagging: record numbers of tagged entries, in list order
};

// Builds the sorted entries from the index file of `kind`, draws the title box
// and runs the list box. ESC, a right click and a left click outside the list
// cancel. The caller checks the count first and saves and restores the whole
// screen around it.
PickResult PickList(AppState& app, ScreenContext& ctx, PickKind kind, const std::string& title, int titleColumn,
                    bool tagging);
