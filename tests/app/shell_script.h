#pragma once
// Helpers for whole-program sessions: stored records, the screen as text,
// and the keys that walk the menus.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "tests/support/session.h"

namespace app_script {

// Runs a flow to its end and checks that it used the whole script, so no
// check queued with then() is skipped.
inline void RunAll(testing_support::Session& s, const std::function<void()>& body) {
  ASSERT_TRUE(s.run(body)) << "the flow waited for more input";
  EXPECT_TRUE(s.script().exhausted()) << "the flow ended before the script did";
}

inline std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// The 196 bytes of a person: name, street, city, state, zip, phone, note1, note2.
inline std::string PersonBytes(const std::array<std::string, 8>& fields) {
  static constexpr std::array<std::size_t, 8> kWidths{30, 30, 20, 2, 10, 18, 43, 43};
  std::string bytes;
  for (std::size_t i = 0; i < fields.size(); ++i) bytes += Padded(fields[i], kWidths[i]);
  return bytes;
}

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

// Runs the body to its end; true only when it returned having used the whole
// script (so no check queued after the end was silently skipped).
inline bool RunsToTheEnd(testing_support::Session& s, const std::function<void()>& body) {
  return s.run(body) && s.script().exhausted();
}

inline constexpr const char* kMainRow =
    " Recipients      Letters         Process         User            Quit           ";
inline constexpr const char* kRecipientsRow =
    " Add Recipient      Edit Recipient       Delete Recipient      Main             ";
inline constexpr const char* kLettersRow =
    " Add Letter          Edit Letter         Delete Letter       Main               ";
inline constexpr const char* kProcessRow =
    " Print Letters                           Main Menu                              ";

}  // namespace app_script
