#pragma once
// Scripted TextEdit sessions for the editor tests. Keys are written as text
// with named keys in braces ("ab{Enter}{Left}") and clicks as
// "{click:row,col}", "{rclick:row,col}" or "{hold:row,col}" (a press held
// for a moment, for the scroll bar); texts during editing show the
// paragraph mark as '$'.
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "editor/edit_state.h"
#include "services/screen_context.h"
#include "tests/support/session.h"

namespace editor_testing {

// Queues the keys of `keys` into the session.
void QueueKeys(testing_support::Session& s, std::string_view keys);

// The window of the letter screen: the whole screen, BoxStyle 4, mouse
// clicks outside ending the editing, with the given margin.
ScreenContext LetterWindow(int editWidth);

// What one editor call left behind.
struct Outcome {
  bool returned = false;
  std::vector<std::string> editing;  // lines 1..U after the last pass, marks as '$'
  int line = 0, col = 0;             // cursor after the last pass
  int u = 0;
  int firstShown = 0, shownFrom = 0, row = 0;
  Array<std::string> handedBack;
  ScreenContext ctx;
  int64_t elapsedMs = 0;  // virtual time TextEdit took
  int refusals = 0;       // error signals it gave
};

struct EditRun {
  std::vector<std::string> text;  // elements 1..n on entry
  int capacity = 0;               // n; 0 = text.size() + 10
  int editWidth = 10;
  bool insert = true;
  std::function<void(const editor::EditState&)> watch = {};  // also called after every pass
};

// Runs TextEdit on the session over `run.text` with the queued keys followed
// by ESC; `adjust` may change the window record first.
Outcome RunEditor(testing_support::Session& s, const EditRun& run, std::string_view keys,
                  const std::function<void(ScreenContext&)>& adjust = {});

std::string Shown(const std::string& line);  // the mark as '$'

// One row of a before -> keys -> after table.
struct Case {
  const char* name;
  std::vector<std::string> before;
  const char* keys;
  std::vector<std::string> after;  // lines in use while editing, after the keys
  int line, col;                   // the cursor after the keys
  int editWidth = 75;
  bool insert = true;
  int capacity = 0;
};
std::ostream& operator<<(std::ostream& os, const Case& c);

// Runs the case and compares text and cursor.
void check(const Case& c);

}  // namespace editor_testing
