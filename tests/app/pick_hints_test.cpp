// Row 25 under the pick lists: the keys of every list and the tagged count.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/screens/penwright.h"
#include "app/screens/pick_list.h"
#include "tests/app/shell_script.h"
#include "widgets/screen_defaults.h"

using namespace app_script;
using testing_support::Down;
using testing_support::Enter;
using testing_support::Esc;
using testing_support::Session;
using testing_support::Space;

namespace {

// The wording is fixed here as the row must show it, blanks included. It is 55 characters long,
// and the colour test further down counts its columns in this string, so a change of wording moves
// those columns too.
constexpr const char* kTagHints = " Space tag +all -none *invert  type to find  Enter done";
constexpr const char* kPickHints = " type to find  Enter pick  ESC cancel";
constexpr const char* kRecipientHints = " type to find  F3 address  Enter pick  ESC cancel";
constexpr const char* kPrintHints = " type to find  F2 preview  F3 envelopes  F4 labels  Enter pick  ESC cancel";

// Row 25 in tag mode: the keys on the left, the count ending in column 79.
std::string TagRow(const std::string& count) {
  std::string row = Padded(kTagHints, 80);
  // The count ends at index 78, which is column 79, and column 80 stays blank. "0 of 2 tagged" has
  // 13 characters, so it starts at index 66, column 67.
  row.replace(79 - count.size(), count.size(), count);
  return row;
}

// The index holds one record of 62 bytes, 50 for the description and 12 for the file name, and the
// name in it must match the letter file written next to it.
void StoreOneLetter(Session& s) {
  s.writeFile("letter.idx", Padded("Invitation", 50) + Padded("1.frm", 12));
  s.writeFile("1.frm", "Dear <NAME>\r\n\x1A");
}

}  // namespace

TEST(PickHints, EveryPickListOfTheProgramShowsItsKeys) {
  struct Case {
    const char* flow;
    // Queues the keys that lead from the main menu to the list. Nothing is pressed until the
    // session runs.
    std::function<void(Session&)> reach;
    std::string row;
  };
  const Case cases[] = {
      {"edit recipient", [](Session& s) { Choose(s, 'r').type("e").key(Enter); }, Padded(kRecipientHints, 80)},
      {"delete recipients", [](Session& s) { Choose(s, 'r').type("d").key(Enter); }, TagRow("0 of 2 tagged")},
      {"edit letter", [](Session& s) { Choose(s, 'l').type("e").key(Enter); }, Padded(kPickHints, 80)},
      {"delete letters", [](Session& s) { Choose(s, 'l').type("d").key(Enter); }, TagRow("0 of 1 tagged")},
      {"tag for print", [](Session& s) { Choose(s, 'p').type("p").key(Enter); }, TagRow("0 of 2 tagged")},
      {"letter to print", [](Session& s) { Choose(s, 'p').type("p").key(Enter).key(Space).key(Enter); },
       Padded(kPrintHints, 80)},
  };
  // Each flow gets a session of its own, so no files, screen or leftover keys carry over from the
  // flow before.
  for (const Case& c : cases) {
    Session s;
    StoreSender(s);
    StoreRecipients(s, {"Smith John", "Adams Amy"});
    StoreOneLetter(s);
    c.reach(s);
    s.then([&] { EXPECT_EQ(s.rowText(25), c.row) << c.flow; });
    // Once the list is cancelled its keys must be gone from row 25, whichever row was expected
    // above.
    s.key(Esc).then([&] { EXPECT_EQ(s.rowText(25).find("type to find"), std::string::npos) << c.flow; });
    // The script never chooses Quit, so the program is still running when the keys are used up and
    // the run returns false.
    ASSERT_FALSE(s.run([] { RunPenwright(); })) << c.flow;
  }
}

// Two recipients of one name are told apart by F3, in every recipient list:
// the highlighted one's number and address, until a key.
TEST(PickHints, F3ShowsTheHighlightedRecipientsAddress) {
  for (const char menu : {'e', 'd'}) {
    Session s;
    StoreSender(s);
    // Only the address and the record number differ between the two records, so the checks below
    // fail if F3 shows the first one.
    s.writeFile("recip.dat", PersonBytes({"Smith John", "1 Main St", "Springfield", "IL", "62701", "", "", ""}) +
                                 PersonBytes({"Smith John", "9 Oak Ave", "Salem", "MA", "01970", "", "", ""}));
    s.writeFile("recip.idx", Padded("Smith John", 30) + Padded("Smith John", 30));
    std::string list;
    // The snapshot is taken with the highlight on the first entry, before Down moves it.
    Choose(s, 'r').type(std::string(1, menu)).key(Enter).then([&] { list = ScreenOf(s); });
    s.key(testing_support::Down).key(testing_support::FKey(3)).then([&] {
      EXPECT_TRUE(ScreenShows(s, "#2  Smith John")) << menu;
      EXPECT_TRUE(ScreenShows(s, "9 Oak Ave")) << menu;
      EXPECT_TRUE(ScreenShows(s, "Salem MA 01970")) << menu;
    });
    // Enter here only closes the address and must not pick or finish the list. Up then takes the
    // highlight back to the first entry, where the snapshot was taken; without it the screens
    // would differ.
    s.key(Enter).key(testing_support::Up).then([&] { EXPECT_EQ(ScreenOf(s), list) << menu; });
    ASSERT_FALSE(s.run([] { RunPenwright(); })) << menu;
  }
}

TEST(PickHints, AFormOpenedFromTheListFindsRow25AsBefore) {
  Session s;
  StoreSender(s);
  StoreRecipients(s, {"Smith John"});
  // The first Enter opens the list and the second picks the highlighted recipient, which opens the
  // form.
  Choose(s, 'r').type("e").key(Enter).key(Enter).then([&] {
    std::string screen;
    for (int row = 1; row <= 25; ++row) screen += s.rowText(row);
    EXPECT_NE(screen.find("Name (Last First)"), std::string::npos);  // the form
    EXPECT_EQ(s.rowText(25), std::string(80, ' '));  // as the menu bar left it
  });
  ASSERT_FALSE(s.run([] { RunPenwright(); }));
}

TEST(PickHints, TheKeysAreInTheHotColour) {
  Session s;
  StoreSender(s);
  StoreRecipients(s, {"Smith John"});
  Choose(s, 'r').type("d").key(Enter).then([&] {
    // Columns count from 1 along the tag hints: Space starts at 2, + is at 12, - at 17 and * at
    // 23. Only the key itself is hot, not the word after it.
    for (int col : {2, 12, 17, 23}) EXPECT_EQ(s.attr(25, col), 0x34) << "column " << col;  // Space + - *
    // Column 7 is the blank between "Space" and "tag", in the row's ordinary colour: same
    // background, other foreground.
    EXPECT_EQ(s.attr(25, 7), 0x30);
    EXPECT_EQ(s.attr(25, 47), 0x34);  // Enter
  });
  ASSERT_FALSE(s.run([] { RunPenwright(); }));
}

// + - * and Space on a list of a thousand recipients, stored in reverse name
// order: the count after each key, and Enter's record numbers in list order.
TEST(PickHints, TheCountFollowsEveryTagKeyOnAThousandRecipients) {
  constexpr int n = 1000;
  Session s;
  std::vector<std::string> names;
  for (int i = 1; i <= n; ++i) {
    char name[16];
    // Record 1 becomes "Name 1000" and record 1000 becomes "Name 0001", so record numbers run down
    // as the list runs down by name.
    std::snprintf(name, sizeof name, "Name %04d", n + 1 - i);
    names.push_back(name);
  }
  StoreRecipients(s, names);
  AppState app;
  // PickList is called directly here, without the program's start-up, so the test sets the count
  // to match the stored files.
  app.recipientCount = n;
  ScreenContext ctx;
  PickResult result;
  // The text is captured by value because the step runs later, long after this call has returned.
  auto count = [&](const char* text) { s.then([&s, text] { EXPECT_EQ(s.rowText(25), TagRow(text)); }); };
  s.wait(0);  // the scroll bar's first look at the mouse
  count("0 of 1,000 tagged");
  s.type("+");
  count("1,000 of 1,000 tagged");
  s.type("-");
  count("0 of 1,000 tagged");
  s.type("*");
  count("1,000 of 1,000 tagged");
  s.key(Space);
  count("999 of 1,000 tagged");
  // Space leaves the highlight where it is, so Down reaches the second entry. Untagging it leaves
  // 998 tagged, and inverting leaves just the first two.
  s.key(Down).key(Space).type("*");
  count("2 of 1,000 tagged");
  // Inverting once more tags the other 998 again before Enter takes them.
  s.type("*").key(Enter);
  ASSERT_TRUE(RunsToTheEnd(s, [&] {
    InitScreenAndMouse(ctx);
    result = PickList(app, ctx, PickKind::Recipients, "TAG Recipients To Receive Letter", 4, true);
  }));
  ASSERT_FALSE(result.cancelled);
  // List order is name order: record 1000 ("Name 0001") first; the first two were untagged.
  std::vector<int> expected;
  for (int record = n - 2; record >= 1; --record) expected.push_back(record);
  EXPECT_EQ(result.tagged, expected);
}

TEST(PickHints, CountsAreGroupedByThousands) {
  // 999 and 1000 lie on either side of the first comma, and 1234567 needs two of them.
  const std::pair<int, const char*> cases[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {32767, "32,767"},
                                               {100000, "100,000"}, {1234567, "1,234,567"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(GroupedCount(value), text);
}

TEST(PickHints, TheLargestCountFitsBesideTheKeys) {
  Session s;
  ScreenContext ctx;
  InitScreenAndMouse(ctx);
  // 32767 is the largest value of the 16-bit recipient count. Its text has 23 characters and
  // starts at index 56, one past the blank checked below.
  DrawPickHints(ctx, true, false, 32767, 32767);
  EXPECT_EQ(s.rowText(25), TagRow("32,767 of 32,767 tagged"));
  EXPECT_EQ(s.rowText(25)[55], ' ');  // one blank at least between keys and count
}
