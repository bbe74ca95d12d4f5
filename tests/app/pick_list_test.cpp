// Pick lists: entries from the index files, sorted without regard to case,
// the title box, picking, tagging and cancelling.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/screens/penwright.h"
#include "app/screens/pick_list.h"
#include "tests/app/shell_script.h"
#include "widgets/screen_defaults.h"

using namespace app_script;
using testing_support::Enter;
using testing_support::Esc;
using testing_support::Session;
using testing_support::Space;

namespace {

// Runs PickList on a freshly started context and keeps its result.
struct PickRun {
  // Tests that call run set the record counts in here first, since the list is opened without the
  // program's start-up.
  AppState app;
  ScreenContext ctx;
  PickResult result;
  // Keys and checks must be queued on the session before this call, because the list takes its
  // input from that script. The screen is set up inside the scripted run, ahead of the list, and
  // the result stays in the struct for checks afterwards.
  bool run(Session& s, PickKind kind, const std::string& title, int column, bool tagging) {
    return RunsToTheEnd(s, [&] {
      InitScreenAndMouse(ctx);
      result = PickList(app, ctx, kind, title, column, tagging);
    });
  }
};

// One index record is 62 bytes. Records are simply joined, and their place in the file, counted
// from 1, is the record number that PickList returns.
std::string LetterRecord(const std::string& description, const std::string& file) {
  return Padded(description, 50) + Padded(file, 12);
}

}  // namespace

TEST(PickList, RecipientsAreSortedWithoutRegardToCaseShowingThirtyFourCharacters) {
  Session s;
  StoreSender(s);
  // The lower-case names are the point: in plain byte order "brown bob" and "smith john" would
  // come after "Zulu Zed".
  const std::vector<std::string> names = {"smith john", "Adams Amy", "Zulu Zed", "brown bob",  "Cole Cy", "Dee Di",
                                          "Eve Ed",     "Fox Fay",   "Gil Gus",  "Hal Hope",   "Ivy Ian", "Smith John"};
  StoreRecipients(s, names);
  Choose(s, 'r').type("e").key(Enter);
  s.then([&] {
    EXPECT_EQ(s.text(8, 8, 24), "Select Recipient to EDIT");
    // The two empty entries stand for rows 12 and 13, where the Smiths may come in either order;
    // the loop skips them and they are checked after it.
    const char* order[] = {"Adams Amy", "brown bob", "Cole Cy", "Dee Di",  "Eve Ed",   "Fox Fay",
                           "Gil Gus",   "Hal Hope",  "Ivy Ian", "",        "",         "Zulu Zed"};
    for (int i = 0; i < 12; ++i) {
      const std::string shown = s.text(3 + i, 42, 34);
      if (order[i][0] != '\0') {
        EXPECT_EQ(shown, Padded(order[i], 34)) << "row " << 3 + i;
      }
    }
    // The two Smiths differ only in case: next to each other, in either order; the record number
    // (12 is the upper-case one) lies beyond the 34 columns shown.
    std::vector<std::string> smiths = {s.text(12, 42, 34), s.text(13, 42, 34)};
    // Sorting by bytes puts the capital S first, so the two checks hold whichever Smith the list
    // showed first.
    std::sort(smiths.begin(), smiths.end());
    EXPECT_EQ(smiths[0], Padded("Smith John", 34));
    EXPECT_EQ(smiths[1], Padded("smith john", 34));
  });
  ASSERT_FALSE(s.run([] { RunPenwright(); }));
}

TEST(PickList, ACancelledListChangesNothingAndPutsTheScreenBack) {
  Session s;
  StoreSender(s);
  StoreRecipients(s, {"Smith John", "Adams Amy"});
  const std::string dat = s.readFile("recip.dat");
  std::string before;
  // Taken with the Recipients menu open and before the list is chosen. Rows 1 and 25 are left out;
  // the menu row is compared by itself below.
  Choose(s, 'r').then([&] { before = ScreenOf(s, 2, 24); });
  s.type("e").key(Enter).key(Esc);
  s.then([&] {
    EXPECT_EQ(ScreenOf(s, 2, 24), before);
    EXPECT_EQ(s.rowText(1), kRecipientsRow);
  });
  ASSERT_FALSE(s.run([] { RunPenwright(); }));
  EXPECT_EQ(s.readFile("recip.dat"), dat);
}

TEST(PickList, DrawsEveryTitleOfTheFlowsInItsColumn) {
  struct Case {
    PickKind kind;
    const char* title;
    int column;    // where the title starts
    // The flag is passed on to PickList, so title and column are checked in both modes.
    bool tagging;  // a list for tagging, not for picking one
  };
  const Case cases[] = {
      {.kind = PickKind::Recipients, .title = "Select Recipient to EDIT", .column = 8, .tagging = false},
      {.kind = PickKind::Recipients, .title = "TAG Recipients To DELETE ", .column = 7, .tagging = true},
      {.kind = PickKind::Recipients, .title = "TAG Recipients To Receive Letter", .column = 4, .tagging = true},
      {.kind = PickKind::Letters, .title = "Select Letter To Edit ", .column = 8, .tagging = false},
      {.kind = PickKind::Letters, .title = "TAG Letters To DELETE ", .column = 8, .tagging = true},
      {.kind = PickKind::Letters, .title = "Select Letter To Print", .column = 7, .tagging = false},
  };
  for (const Case& c : cases) {
    Session s;
    StoreRecipients(s, {"Smith John"});
    s.writeFile("letter.idx", LetterRecord("Invitation", "1.frm"));
    PickRun pick;
    pick.app.recipientCount = 1;
    pick.app.letterCount = 1;
    // The checks are queued before the list is started and run while it is on the screen, ahead of
    // the Esc that closes it.
    s.then([&] {
      // These are the top left and bottom right corners of a single-line box in the PC character
      // set. The box spans rows 7 to 9 and columns 2 to 38, with the title on the row between.
      EXPECT_EQ(s.ch(7, 2), 0xDA) << c.title;
      EXPECT_EQ(s.ch(9, 38), 0xD9) << c.title;
      // The length comes from the title itself, so a blank at its end is compared as well.
      EXPECT_EQ(s.text(8, c.column, static_cast<int>(std::string(c.title).size())), c.title);
      EXPECT_EQ(s.text(3, 42, 10), c.kind == PickKind::Letters ? "Invitation" : "Smith John");
    });
    s.key(Esc);
    ASSERT_TRUE(pick.run(s, c.kind, c.title, c.column, c.tagging)) << c.title;
    EXPECT_TRUE(pick.result.cancelled) << c.title;
  }
}

TEST(PickList, PicksByRecordNumberAndTagsInListOrder) {
  Session s;
  s.writeFile("letter.idx", LetterRecord("zebra crossing", "1.frm") + LetterRecord("Apple pie", "2.frm") +
                                LetterRecord("mango", "3.frm"));
  {
    PickRun pick;
    pick.app.letterCount = 3;
    // Down moves from the first entry to mango, the second in the list but the third in the file,
    // so the result must be 3 and not 2.
    s.key(testing_support::Down).key(Enter);  // sorted: Apple pie (2), mango (3), zebra crossing (1)
    ASSERT_TRUE(pick.run(s, PickKind::Letters, "Select Letter To Print", 7, false));
    EXPECT_FALSE(pick.result.cancelled);
    EXPECT_EQ(pick.result.chosen, 3);
    EXPECT_TRUE(pick.result.tagged.empty());
  }
  {
    // The session is the same but its first keys are used up, and a new PickRun starts with no
    // tags and an untouched result.
    PickRun pick;
    pick.app.letterCount = 3;
    // Space tags Apple pie, record 2, and End goes to zebra crossing, record 1. The expected order
    // is therefore 2, 1, where file order would give 1, 2.
    s.key(Space).key(testing_support::End).key(Space).key(Enter);
    ASSERT_TRUE(pick.run(s, PickKind::Letters, "TAG Letters To DELETE ", 8, true));
    EXPECT_FALSE(pick.result.cancelled);
    EXPECT_EQ(pick.result.tagged, (std::vector<int>{2, 1}));
  }
}

TEST(PickList, AShortIndexReadsBlankPadded) {
  Session s;
  s.writeFile("letter.idx", LetterRecord("Invitation", "1.frm") + "Reminder");  // 70 bytes: one whole record
  PickRun pick;
  // Two records would take 124 bytes, so the second is cut off after its first 8 and the rest must
  // read as blanks.
  pick.app.letterCount = 2;
  s.then([&] {
    EXPECT_EQ(s.text(3, 42, 34), Padded("Invitation", 34));
    EXPECT_EQ(s.text(4, 42, 34), Padded("Reminder", 34));
  });
  // End reaches the cut record, which sorts last, and it can still be picked under its own number.
  s.key(testing_support::End).key(Enter);
  ASSERT_TRUE(pick.run(s, PickKind::Letters, "Select Letter To Print", 7, false));
  EXPECT_EQ(pick.result.chosen, 2);
}
