#pragma once
// Helpers for whole-program sessions: stored records, the screen as text,
// and the keys that walk the menus.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/stores/app_state.h"
#include "tests/support/records.h"
#include "tests/support/session.h"

namespace app_script {

using testing_support::Padded;
using testing_support::PersonBytes;
using testing_support::RunsToTheEnd;
using testing_support::ScreenShows;

// A sender on file, so the program goes straight to the main menu.
inline void StoreSender(testing_support::Session& s, const std::string& name = "Writer Wendy") {
  s.writeFile("user.dat", PersonBytes({name, "9 Quill Lane", "Inkton", "IN", "46000", "555-0100", "", ""}));
}

// recip.dat and recip.idx holding these names, in this order.
inline void StoreRecipients(testing_support::Session& s, const std::vector<std::string>& names) {
  std::string dat, idx;
  for (const std::string& name : names) {
    dat += PersonBytes({name, "Street of " + name, "City", "ST", "12345", "555", "n1", "n2"});
    idx += Padded(name, 30);
  }
  s.writeFile("recip.dat", dat);
  s.writeFile("recip.idx", idx);
}

// Rows first..last as text and attributes, to compare whole screens.
inline std::string ScreenOf(const testing_support::Session& s, int first = 1, int last = 25) {
  std::string out;
  for (int row = first; row <= last; ++row)
    for (int col = 1; col <= 80; ++col) {
      out += static_cast<char>(s.ch(row, col));
      out += static_cast<char>(s.attr(row, col));
    }
  return out;
}

// Main menu: the hot letter moves the highlight, Enter chooses.
inline testing_support::Session& Choose(testing_support::Session& s, char hotLetter) {
  s.type(std::string(1, hotLetter));
  return s.key(testing_support::Enter);
}

inline testing_support::Session& Quit(testing_support::Session& s) { return Choose(s, 'q'); }

inline constexpr const char* kMainRow =
    " Recipients      Letters         Process         User            Quit           ";
inline constexpr const char* kRecipientsRow =
    " Add Recipient      Edit Recipient       Delete Recipient      Main             ";
inline constexpr const char* kLettersRow =
    " Add Letter          Edit Letter         Delete Letter       Main               ";
inline constexpr const char* kProcessRow =
    " Print Letters                           Main Menu                              ";

}  // namespace app_script
