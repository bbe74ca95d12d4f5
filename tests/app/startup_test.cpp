// Whole-program sessions: the first start, the counts taken at start-up, the
// rebuilt name index and Quit.
#include <gtest/gtest.h>

#include "app/screens/penwright.h"
#include "tests/app/shell_script.h"

using namespace app_script;
using testing_support::Enter;
using testing_support::Esc;
using testing_support::F1;
using testing_support::Session;

namespace {

// Checks all 25 rows of 80 columns for a blank in attribute 0x07, light grey on black. The ASSERTs
// stop at the first wrong cell, so a screen left uncleared gives one message instead of thousands.
void ExpectClearedToLightGrey(const Session& s) {
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      ASSERT_EQ(s.attr(row, col), 0x07) << row << "," << col;
      ASSERT_EQ(s.ch(row, col), ' ') << row << "," << col;
    }
}

// The notice of a rebuilt index, then the key that dismisses it.
void ExpectRebuiltNotice(Session& s) {
  // Steps run in the order they are queued, and the notice waits for a key before the main menu
  // opens. Queue this ahead of any menu keys, or the notice would take the first of them.
  s.then([&] { EXPECT_EQ(s.text(11, 15, 50), "recip.idx did not match recip.dat and was rebuilt "); });
  s.key(Enter);
}

}  // namespace

TEST(StartUp, FirstStartShowsTheTitleThenThePersonalDataForm) {
  Session s;
  s.then([&] {
    EXPECT_EQ(s.attr(1, 1), 0x13);  // the title screen lies under the form
    EXPECT_EQ(s.text(5, 10, 61), " Enter Your Personal Data - Press F1 to Save or ESC to Abort ");
    EXPECT_EQ(s.ch(8, 13), 0xD6);  // the form's double-sided frame
    EXPECT_EQ(s.text(9, 15, 21), "Name (Last First)  : ");
    EXPECT_EQ(s.text(16, 15, 8), "Note 2 :");
    // With no user.dat the record is all zero bytes, and the fields show these instead of blanks.
    EXPECT_EQ(s.text(9, 36, 30), std::string(30, '\0'));  // eight empty fields, shown as they are
    EXPECT_EQ(s.attr(9, 15), 0x30);
  });
  s.type("Writer Wendy").key(Enter).type("9 Quill Lane").key(F1);
  s.then([&] {
    EXPECT_EQ(s.rowText(1), kMainRow);
    EXPECT_EQ(s.text(12, 33, 14), "PENWRIGHT V1.1");  // the form is gone, the title box is back
    EXPECT_EQ(s.ch(10, 25), 0xDA);
    EXPECT_EQ(s.attr(10, 25), 0x34);
    EXPECT_EQ(s.attr(12, 33), 0x30);
    EXPECT_EQ(s.attr(15, 27), 0x08);  // its shadow
    EXPECT_EQ(s.attr(2, 1), 0x13);
    EXPECT_NE(s.text(5, 10, 20), " Enter Your Persona");
  });
  Quit(s);
  ASSERT_TRUE(RunsToTheEnd(s, [] { RunPenwright(); }));

  const std::string user = s.readFile("user.dat");
  ASSERT_EQ(user.size(), 196u);
  // The two fields that were typed in are padded with blanks to their full 30 bytes, unlike the
  // untouched ones after them.
  EXPECT_EQ(user.substr(0, 60), Padded("Writer Wendy", 30) + Padded("9 Quill Lane", 30));
  EXPECT_EQ(user.substr(60), std::string(136, '\0'));  // never visited: still zero bytes
  EXPECT_FALSE(s.fileExists("recip.dat"));
  EXPECT_FALSE(s.fileExists("recip.idx"));
  EXPECT_FALSE(s.fileExists("letter.idx"));
  ExpectClearedToLightGrey(s);
}

TEST(StartUp, EscInTheFirstFormEndsTheProgramAndWritesNothing) {
  Session s;
  // With no sender on file, ESC here ends the program; there is no earlier record to go on with.
  s.type("Writer").key(Esc);
  ASSERT_TRUE(RunsToTheEnd(s, [] { RunPenwright(); }));
  ExpectClearedToLightGrey(s);
  EXPECT_TRUE(std::filesystem::is_empty(s.dir()));
}

TEST(StartUp, CountsComeFromTheLengthWithHalvesToEvenAndTheIndexFollows) {
  struct Case {
    std::size_t datLength;
    std::size_t recipients;
  };
  // 295 bytes are just over 1.5 records and count as 2, while 293 are just under and count as 1.
  // The exact halves, 294 and 490, both go to the even 2.
  const Case cases[] = {{392, 2}, {490, 2}, {294, 2}, {196 + 98 + 1, 2}, {196 + 97, 1}, {0, 0}};
  for (const Case& c : cases) {
    Session s;
    StoreSender(s);
    std::string dat;
    // Each record is filled with its own letter, A for the first and B for the second, so a name
    // taken from a wrong offset shows up in the index.
    for (std::size_t i = 0; i < c.datLength; ++i) dat += static_cast<char>('A' + (i / 196) % 26);
    s.writeFile("recip.dat", dat);
    // No index was written, so any counted record means a rebuild and its notice. With none
    // counted no notice appears, and an extra Enter would go to the main menu instead.
    if (c.recipients > 0) ExpectRebuiltNotice(s);
    Quit(s);
    ASSERT_TRUE(RunsToTheEnd(s, [] { RunPenwright(); })) << c.datLength;
    // The index is rebuilt from recip.dat, one name per counted record.
    const std::string idx = s.readFile("recip.idx");
    ASSERT_EQ(idx.size(), c.recipients * 30) << c.datLength;
    for (std::size_t k = 0; k < c.recipients; ++k) {
      // Record k + 1 starts at k * 196, and its first 30 bytes are the name.
      std::string expected = dat.substr(k * 196, 30);
      expected.resize(30, ' ');
      EXPECT_EQ(idx.substr(k * 30, 30), expected) << c.datLength << " record " << k + 1;
    }
    EXPECT_EQ(s.readFile("recip.dat"), dat) << "recip.dat itself is never rewritten";
  }
}

TEST(StartUp, ADamagedIndexIsRebuiltBeforeTheFirstPickList) {
  Session s;
  StoreSender(s);
  StoreRecipients(s, {"Smith John", "Adams Amy"});
  // Replaces the matching 60-byte index with its first entry only, so its length fits one record
  // while recip.dat holds two.
  s.writeFile("recip.idx", Padded("Smith John", 30));  // a crash between the two writes of an add
  ExpectRebuiltNotice(s);
  Choose(s, 'r').type("e").key(Enter);
  s.then([&] {
    // Rows 2 to 24 are joined into one string, so the test does not depend on where in the list a
    // name appears.
    std::string list;
    for (int row = 2; row <= 24; ++row) list += s.rowText(row);
    EXPECT_NE(list.find("Adams Amy"), std::string::npos);
    EXPECT_NE(list.find("Smith John"), std::string::npos);
  });
  s.key(Esc).type("m").key(Enter);
  Quit(s);
  ASSERT_TRUE(RunsToTheEnd(s, [] { RunPenwright(); }));
  // The rebuilt index follows the order of recip.dat, not the alphabet: an entry's position is
  // what ties it to its record.
  EXPECT_EQ(s.readFile("recip.idx"), Padded("Smith John", 30) + Padded("Adams Amy", 30));
}

TEST(StartUp, QuitClearsToLightGreyAndWritesNothing) {
  Session s;
  StoreSender(s);
  StoreRecipients(s, {"Smith John"});
  // Taken before the program runs, so that any rewrite with different bytes is noticed, even one
  // that keeps the length.
  const std::string user = s.readFile("user.dat"), dat = s.readFile("recip.dat"), idx = s.readFile("recip.idx");
  s.then([&] { EXPECT_EQ(s.rowText(1), kMainRow); });
  Quit(s);
  ASSERT_TRUE(RunsToTheEnd(s, [] { RunPenwright(); }));
  ExpectClearedToLightGrey(s);
  EXPECT_EQ(s.readFile("user.dat"), user);
  EXPECT_EQ(s.readFile("recip.dat"), dat);
  EXPECT_EQ(s.readFile("recip.idx"), idx);
  EXPECT_FALSE(s.fileExists("letter.idx"));
}
