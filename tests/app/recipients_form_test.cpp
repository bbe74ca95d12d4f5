// Whole-program sessions: adding and editing recipients through the form.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/screens/penwright.h"
#include "tests/app/shell_script.h"

using namespace app_script;
using testing_support::Down;
using testing_support::Enter;
using testing_support::Esc;
using testing_support::F1;
using testing_support::F2;
using testing_support::PgDn;
using testing_support::PgUp;
using testing_support::Session;
using testing_support::Up;

namespace {

// Main menu -> Recipients -> Add Recipient.
Session& OpenAddForm(Session& s) { return Choose(s, 'r').key(Enter); }

// Leaves the Recipients menu and quits.
void Leave(Session& s) {
  // Keys are queued here, not pressed: the program reads them only once RunsToTheEnd starts it.
  // Leave therefore has to be the last thing queued, at a point where the script is back in the
  // Recipients menu.
  s.type("m").key(Enter);
  Quit(s);
}

}  // namespace

TEST(RecipientsForm, AddingTheFirstRecipientCreatesBothFilesByteExact) {
  Session s;
  StoreSender(s);
  OpenAddForm(s);
  // A then block runs when playback reaches its place in the queue, so these checks see the form
  // just opened, before the first typed key.
  s.then([&] {
    EXPECT_EQ(s.text(5, 11, 58), " Enter Recipients Data - Press F1 to Save or ESC to Abort ");
    // Corners of the frame in code page 437: 0xD6 is the upper left one, 0xBD the lower right one.
    EXPECT_EQ(s.ch(4, 8), 0xD6);
    EXPECT_EQ(s.ch(17, 67), 0xBD);
    const char* labels[] = {"Name (Last First)  : ", "Street Address     : ", "City               : ",
                            "State   (XX)       : ", "ZIP                : ", "Phone #            : "};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(s.text(9 + i, 15, 21), labels[i]);
    EXPECT_EQ(s.text(15, 15, 8), "Note 1 :");
    EXPECT_EQ(s.text(16, 15, 8), "Note 2 :");
  });
  s.type("Smith John").key(Enter).type("1 Main St").key(Enter).type("Springfield").key(Enter);
  s.type("IL").key(Enter).type("62701").key(Enter).type("555-1234").key(Enter);
  // Note 2 is the last field and is left with F1 rather than Enter, which would wrap round to
  // Name.
  s.type("likes tea").key(Enter).type("met 2026").key(F1);
  Leave(s);
  ASSERT_TRUE(RunsToTheEnd(s, [] { RunPenwright(); }));
  EXPECT_EQ(s.readFile("recip.dat"),
            PersonBytes({"Smith John", "1 Main St", "Springfield", "IL", "62701", "555-1234", "likes tea", "met 2026"}));
  // The index holds just the name, blank-padded to 30 bytes: 10 letters and 20 spaces.
  EXPECT_EQ(s.readFile("recip.idx"), "Smith John" + std::string(20, ' '));
}

TEST(RecipientsForm, FieldsAreLimitedToTheirWidths) {
  Session s;
  StoreSender(s);
  OpenAddForm(s);
  // Surplus characters must be dropped, not spill over: 35 N's leave 30 in Name, and Street,
  // passed with a bare Enter, stays empty.
  s.type(std::string(35, 'N')).key(Enter).key(Enter).type(std::string(25, 'C')).key(Enter);
  s.type("ILX").key(Enter).type("123456789012").key(Enter).type(std::string(20, '5')).key(Enter);
  s.type(std::string(50, 'a')).key(F1);
  Leave(s);
  ASSERT_TRUE(RunsToTheEnd(s, [] { RunPenwright(); }));
  EXPECT_EQ(s.readFile("recip.dat"), PersonBytes({std::string(30, 'N'), "", std::string(20, 'C'), "IL",
                                                  "1234567890", std::string(18, '5'), std::string(43, 'a'), ""}));
}

TEST(RecipientsForm, KeysMoveBetweenFieldsAndWrapAround) {
  struct Case {
    const char* what;
    std::function<void(Session&)> keys;  // pressed in the Name field before typing "X"
    int field;                           // 0-based field that receives "X"
  };
  // The cursor starts in Name, field 0, so seven Enters reach Note 2 and the eighth wraps to Name.
  const Case cases[] = {
      {"Enter moves on", [](Session& s) { s.key(Enter); }, 1},
      {"Down moves on", [](Session& s) { s.key(Down); }, 1},
      {"Enter on Note 2 goes back to Name", [](Session& s) { s.key(Enter, 8); }, 0},
      {"Up on Name goes to Note 2", [](Session& s) { s.key(Up); }, 7},
      {"PgDn goes to Note 2", [](Session& s) { s.key(PgDn); }, 7},
      {"PgUp goes to Name", [](Session& s) { s.key(Enter, 3).key(PgUp); }, 0},
      {"Up from Street goes to Name", [](Session& s) { s.key(Enter).key(Up); }, 0},
      {"another function key stays in the field", [](Session& s) { s.key(Enter).key(F2); }, 1},
  };
  // Start of each field within a 196-byte record, the running sum of the widths 30, 30, 20, 2, 10,
  // 18, 43 and 43. A changed field width shifts every later offset.
  static constexpr std::size_t kOffsets[] = {0, 30, 60, 80, 82, 92, 110, 153};
  for (const Case& c : cases) {
    // A new session for each case keeps recip.dat at one record, which the size check and the
    // offsets rely on.
    Session s;
    StoreSender(s);
    OpenAddForm(s);
    c.keys(s);
    s.type("X").key(F1);
    Leave(s);
    ASSERT_TRUE(RunsToTheEnd(s, [] { RunPenwright(); })) << c.what;
    const std::string dat = s.readFile("recip.dat");
    ASSERT_EQ(dat.size(), 196u) << c.what;
    EXPECT_EQ(dat[kOffsets[c.field]], 'X') << c.what;
    // Exactly one X shows that the keys moved the cursor without also leaving the letter in a
    // second field.
    EXPECT_EQ(std::count(dat.begin(), dat.end(), 'X'), 1) << c.what;
  }
}

TEST(RecipientsForm, F1InTheCityFieldSavesTheCityJustTyped) {
  Session s;
  StoreSender(s);
  OpenAddForm(s);
  s.type("Doe Jane").key(Enter).key(Enter).type("Springfield").key(F1);
  Leave(s);
  ASSERT_TRUE(RunsToTheEnd(s, [] { RunPenwright(); }));
  EXPECT_EQ(s.readFile("recip.dat"), PersonBytes({"Doe Jane", "", "Springfield", "", "", "", "", ""}));
}

TEST(RecipientsForm, EscWritesNothing) {
  Session s;
  StoreSender(s);
  StoreRecipients(s, {"Smith John"});
  // Taken before the program runs, so an appended, changed or rewritten record would show up in
  // the comparison at the end.
  const std::string dat = s.readFile("recip.dat"), idx = s.readFile("recip.idx");
  OpenAddForm(s).type("Doe Jane").key(Enter).type("Street").key(Esc);
  Leave(s);
  ASSERT_TRUE(RunsToTheEnd(s, [] { RunPenwright(); }));
  EXPECT_EQ(s.readFile("recip.dat"), dat);
  EXPECT_EQ(s.readFile("recip.idx"), idx);
}

TEST(RecipientsForm, EditingRewritesTheSameRecordAndTheListFollowsTheNewName) {
  Session s;
  StoreSender(s);
  StoreRecipients(s, {"Smith John", "Adams Amy", "Brown Bob"});
  Choose(s, 'r').type("e").key(Enter);  // Edit Recipient: the list, sorted
  s.key(Enter);                         // the first entry: Adams Amy, record 2
  s.then([&] {
    EXPECT_EQ(s.text(5, 11, 57), " Edit Recipients Data - Press F1 to Save or ESC to Abort ");
    EXPECT_EQ(s.text(9, 36, 30), Padded("Adams Amy", 30));
    EXPECT_EQ(s.text(10, 36, 30), Padded("Street of Adams Amy", 30));
    EXPECT_EQ(s.text(15, 23, 43), Padded("n1", 43));
  });
  s.key(testing_support::Home).type("Zed").key(F1);  // overtype: "Zedms Amy"
  s.type("e").key(Enter);
  s.then([&] {
    // The renamed entry is now last in name order.
    std::string list;
    // Joining the rows from top to bottom turns screen order into string order: a name on a lower
    // row is found at a higher offset.
    for (int row = 2; row <= 24; ++row) list += s.rowText(row);
    const auto brown = list.find("Brown Bob"), smith = list.find("Smith John"), zed = list.find("Zedms Amy");
    // Without this check a missing entry would pass, since npos is greater than any offset and the
    // comparison with Smith would still hold. A missing Brown or Smith fails the comparisons by
    // itself.
    ASSERT_NE(zed, std::string::npos);
    EXPECT_LT(brown, smith);
    EXPECT_LT(smith, zed);
  });
  s.key(Esc);
  Leave(s);
  ASSERT_TRUE(RunsToTheEnd(s, [] { RunPenwright(); }));
  const std::string dat = s.readFile("recip.dat");
  ASSERT_EQ(dat.size(), 3u * 196);
  // Record 2 starts at byte 196. Only its name differs; the fields that were not touched must be
  // written back as they were.
  EXPECT_EQ(dat.substr(196, 196), PersonBytes({"Zedms Amy", "Street of Adams Amy", "City", "ST", "12345", "555",
                                                "n1", "n2"}));
  // The index keeps the order of the data file, not the sorted order of the list, so the new name
  // stays in second place.
  EXPECT_EQ(s.readFile("recip.idx"), Padded("Smith John", 30) + Padded("Zedms Amy", 30) + Padded("Brown Bob", 30));
}

TEST(RecipientsForm, EditWithNoRecipientsDrawsNothing) {
  Session s;
  StoreSender(s);
  std::string before;
  Choose(s, 'r');
  // The snapshot has to be taken during playback, because nothing has been drawn while the script
  // is being queued.
  s.then([&] { before = ScreenOf(s); });
  s.key(testing_support::Right).key(Enter);  // Edit Recipient
  s.then([&] {
    // ScreenOf gives two bytes per cell, so a row is 160 bytes. The offset skips row 1, and the
    // length covers the 23 rows from 2 to 24.
    EXPECT_EQ(ScreenOf(s, 2, 24), before.substr(2 * 80, 2 * 80 * 23));
    EXPECT_EQ(s.rowText(1), kRecipientsRow);
  });
  // No Leave is queued, so the keys run out with the program still in its menu and the run is
  // expected to report false.
  ASSERT_FALSE(s.run([] { RunPenwright(); }));
  EXPECT_FALSE(s.fileExists("recip.dat"));
}

TEST(RecipientsForm, AnIncompleteLastRecordIsEditedBlankPadded) {
  Session s;
  StoreSender(s);
  const std::string second = PersonBytes({"Doe Jane", "Elm", "Town", "ST", "12345", "555-12", "n1", "n2"});
  const std::string first = PersonBytes({"Smith John", "", "", "", "", "", "", ""});
  // The cut at 98 falls after the first 92 bytes, name to ZIP, and the six characters of the phone
  // number; both notes are lost. The test writes no recip.idx, yet expects one with both names at
  // the end.
  s.writeFile("recip.dat", first + second.substr(0, 98));  // 294 bytes: 1.5 records count as 2
  Choose(s, 'r').type("e").key(Enter).key(Enter);         // Doe Jane sorts first
  s.then([&] {
    EXPECT_EQ(s.text(9, 36, 30), Padded("Doe Jane", 30));
    EXPECT_EQ(s.text(14, 36, 18), Padded("555-12", 18));
    EXPECT_EQ(s.text(15, 23, 43), std::string(43, ' '));  // beyond the end of the file
  });
  // Saving without a change still fills the record up to its full 196 bytes, with blanks for the
  // missing notes.
  s.key(F1);
  Leave(s);
  ASSERT_TRUE(RunsToTheEnd(s, [] { RunPenwright(); }));
  EXPECT_EQ(s.readFile("recip.dat"), first + PersonBytes({"Doe Jane", "Elm", "Town", "ST", "12345", "555-12", "", ""}));
  EXPECT_EQ(s.readFile("recip.idx"), Padded("Smith John", 30) + Padded("Doe Jane", 30));
}
