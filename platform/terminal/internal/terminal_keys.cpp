/*
 * Asks terminfo and the process environment for what the input decoder and the terminal backend
 * need before input starts. ProbeTerminal loads the entry for a terminal name, copies its strings
 * into the facts and frees the entry again. DecoderOptionsFromEnvironment is independent of it and
 * reads the locale, so setlocale must have run first.
 */
#include "platform/terminal/internal/terminal_keys.h"

#include <langinfo.h>

#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string_view>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <term.h>

namespace platform {
namespace {

struct KeyCap {
  const char* name;
  TermKey key;
};

// Two capabilities may give the same key: khome and ka1 both become Home, each with its own
// string.
constexpr std::array<KeyCap, 28> kKeyCaps{{
    {"kcuu1", TermKey::Up}, {"kcud1", TermKey::Down}, {"kcuf1", TermKey::Right}, {"kcub1", TermKey::Left},
    {"khome", TermKey::Home}, {"kend", TermKey::End}, {"kich1", TermKey::Ins}, {"kdch1", TermKey::Del},
    {"kpp", TermKey::PgUp}, {"knp", TermKey::PgDn}, {"kb2", TermKey::Begin},
    {"kf1", TermKey::F1}, {"kf2", TermKey::F2}, {"kf3", TermKey::F3}, {"kf4", TermKey::F4},
    {"kf5", TermKey::F5}, {"kf6", TermKey::F6}, {"kf7", TermKey::F7}, {"kf8", TermKey::F8},
    {"kf9", TermKey::F9}, {"kf10", TermKey::F10}, {"kf11", TermKey::F11}, {"kf12", TermKey::F12},
    {"kent", TermKey::KeypadEnter}, {"kcbt", TermKey::BackTab},
    {"ka1", TermKey::Home}, {"kc1", TermKey::End}, {"ka3", TermKey::PgUp},
}};

}  // namespace

std::string TerminfoString(const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  // tigetstr returns null for an absent string and -1 for a name that is no string capability;
  // neither may be read as text.
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return value;
}

bool ProbeTerminal(const std::string& term, int fd, TerminalFacts& facts) {
  int status = 0;
  // With a status pointer setupterm returns on failure; with null it would print a message and
  // exit the process.
  if (term.empty() || setupterm(term.c_str(), fd, &status) != OK || status != 1) return false;
  for (const KeyCap& cap : kKeyCaps) {
    std::string value = TerminfoString(cap.name);
    if (!value.empty()) facts.keyStrings.emplace_back(std::move(value), cap.key);
  }
  facts.mouse = !TerminfoString("kmous").empty() || term.starts_with("xterm");
  facts.addressable = !TerminfoString("cup").empty();
  facts.crashReset = TerminfoString("sgr0") + TerminfoString("cnorm") + TerminfoString("rmcup");
  // The facts hold copies, so they outlive the entry freed here.
  del_curterm(cur_term);
  return true;
}

DecoderOptions DecoderOptionsFromEnvironment() {
  DecoderOptions options;
  options.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (!options.utf8) {
    // Single-byte locales: what each high byte means in this one.
    for (std::size_t i = 0; i < options.highBytes.size(); ++i) {
      // In a Latin-1 locale i = 0x69 asks for byte 0xE9 and stores U+00E9.
      wint_t wc = btowc(static_cast<int>(0x80 + i));
      options.highBytes[i] = wc == WEOF ? 0 : static_cast<char32_t>(wc);
    }
  }
  if (const char* delay = std::getenv("ESCDELAY"); delay != nullptr) {
    int ms = 0;
    std::string_view text(delay);
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ms);
    // The whole value must be a number from 0 up: "40" gives 40, "1000" is capped at 150, and
    // "40ms" leaves the default 25.
    if (ec == std::errc{} && end == text.data() + text.size() && ms >= 0)
      options.escDelayMs = std::min(ms, options.incompleteMs);
  }
  return options;
}

}  // namespace platform
