#pragma once
// What terminfo tells the terminal backend about a terminal before ncurses
// starts: whether the TERM is known, its own key strings, mouse support, and
// the bytes that give the terminal back after a crash.
#include <string>
#include <utility>
#include <vector>

#include "platform/terminal/internal/input_decoder.h"

namespace platform {

struct TerminalFacts {
  std::vector<std::pair<std::string, TermKey>> keyStrings;
  bool mouse = false;      // the terminal reports mouse events (xterm protocol)
  bool addressable = false;  // the terminal can put the cursor on any cell
  std::string crashReset;  // normal attributes, cursor shown, normal screen
};

// A string capability of the current terminfo entry; empty when absent.
std::string TerminfoString(const char* name);

// Looks TERM up in terminfo for the terminal on fd; false when unknown.
bool ProbeTerminal(const std::string& term, int fd, TerminalFacts& facts);

// Decoder settings for this process: the locale's encoding, ESCDELAY.
DecoderOptions DecoderOptionsFromEnvironment();

}  // namespace platform
