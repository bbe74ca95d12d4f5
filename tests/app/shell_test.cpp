// Whole-program sessions: the menus, their captions and descriptions, ESC in
// each menu, the mouse, and the screen around every flow.
#include <gtest/gtest.h>

#include <functional>

#include "app/screens/penwright.h"
#include "tests/app/shell_script.h"

using namespace app_script;
using testing_support::Enter;
using testing_support::Esc;
using testing_support::Left;
using testing_support::Right;
using testing_support::Session;

// Each case stops at a freshly opened menu, where the first item is highlighted and row 25
// describes it.
TEST(Shell, EveryMenuFillsTheEightyColumnsWithItsCaptions) {
  struct Case {
    const char* menu;
    char hotLetter;  // chosen in the main menu; 0 for the main menu itself
    const char* row;
    const char* firstDescription;
  };
  const Case cases[] = {
      {"main", 0, kMainRow, " Add / Edit / Delete Recipients"},
      {"Recipients", 'r', kRecipientsRow, " Add Recipient to Database"},
      {"Letters", 'l', kLettersRow, " Write new Form letters"},
      {"Process", 'p', kProcessRow, " Select Recipients , Select Letter , Print Letters"},
  };
  for (const Case& c : cases) {
    Session s;
    StoreSender(s);
    if (c.hotLetter != 0) Choose(s, c.hotLetter);
    s.then([&] {
      EXPECT_EQ(s.rowText(1), c.row) << c.menu;
      EXPECT_EQ(s.rowText(25), Padded(c.firstDescription, 80)) << c.menu;
      EXPECT_EQ(s.attr(1, 2), 0x4F) << c.menu;  // the first item is highlighted
    });
    // There is no Quit in the script, so false is the expected result: the keys ran out while the
    // menu was waiting.
    ASSERT_FALSE(s.run([] { RunPenwright(); })) << c.menu;
  }
}

TEST(Shell, TheMainMenuDescriptionsFollowTheHighlight) {
  Session s;
  StoreSender(s);
  // Recipients is highlighted at the start and its text is tested above, so these are the four
  // items to its right, from Letters to Quit.
  const char* descriptions[] = {" Add / Edit / Delete Form Letters ",
                                " Select Form Letter / Recipients / Print Letters", " Edit User Data",
                                " Exit Program"};
  // The callbacks run only after this loop has ended, so each must hold its own copy of the item
  // number. The descriptions can be held by reference because they live until the run is over.
  for (int item = 1; item <= 4; ++item)
    s.key(Right).then([&, item] { EXPECT_EQ(s.rowText(25), Padded(descriptions[item - 1], 80)) << item; });
  ASSERT_FALSE(s.run([] { RunPenwright(); }));
}

TEST(Shell, EscActsAsEachMenuSays) {
  struct Case {
    const char* what;
    std::function<void(Session&)> keys;
    std::function<void(Session&)> expect;  // run when the program waits again
    // Chooses how the session is run: to its end, or until the keys run out with the program still
    // waiting.
    bool ends;
  };
  // Esc goes back from Letters and Process, but in Recipients and the main menu it acts like Enter
  // on the highlighted item. Left from the first main item wraps round to Quit.
  const Case cases[] = {
      {"Letters: back to the main menu", [](Session& s) { Choose(s, 'l').key(Esc); },
       [](Session& s) { EXPECT_EQ(s.rowText(1), kMainRow); }, false},
      {"Process: back to the main menu", [](Session& s) { Choose(s, 'p').key(Esc); },
       [](Session& s) { EXPECT_EQ(s.rowText(1), kMainRow); }, false},
      {"Recipients: the highlighted Add opens the form", [](Session& s) { Choose(s, 'r').key(Esc); },
       [](Session& s) {
         EXPECT_EQ(s.text(5, 11, 58), " Enter Recipients Data - Press F1 to Save or ESC to Abort ");
       },
       false},
      {"main: the highlighted Quit ends the program", [](Session& s) { s.key(Left).key(Esc); },
       [](Session&) {}, true},
  };
  for (const Case& c : cases) {
    Session s;
    StoreSender(s);
    c.keys(s);
    const bool returned = c.ends ? RunsToTheEnd(s, [] { RunPenwright(); }) : s.run([] { RunPenwright(); });
    EXPECT_EQ(returned, c.ends) << c.what;
    // Called after the run, when the screen still shows what the program last drew.
    c.expect(s);
  }
}

// F1 in a menu shows its keys and the manual; any key puts the screen back
// exactly, with the same item highlighted and its description on row 25.
TEST(Shell, F1InEachMenuShowsItsKeysAndAnyKeyClosesThem) {
  struct Case {
    const char* menu;
    char hotLetter;  // chosen in the main menu; 0 for the main menu itself
    const char* esc;  // what the box says ESC does there
  };
  const Case cases[] = {
      {"main", 0, "chooses the highlighted item"},
      {"Recipients", 'r', "chooses the highlighted item"},
      {"Letters", 'l', "back to the main menu"},
      {"Process", 'p', "back to the main menu"},
  };
  for (const Case& c : cases) {
    Session s;
    StoreSender(s);
    if (c.hotLetter != 0) Choose(s, c.hotLetter);
    s.key(Right);  // the second item, so that the highlight is seen to stay
    std::string before, help;
    s.then([&] { before = ScreenOf(s); }).key(testing_support::F1);
    s.then([&] {
      EXPECT_TRUE(ScreenShows(s, "Keys of this menu")) << c.menu;
      EXPECT_TRUE(ScreenShows(s, "man penwright")) << c.menu;
      EXPECT_TRUE(ScreenShows(s, c.esc)) << c.menu;
      EXPECT_TRUE(ScreenShows(s, "Left, Right")) << c.menu;
      // The box holds its longest line: that row ends at the border, as
      // the title's row does.
      std::size_t titleEnd = 0, escEnd = 0;
      for (int row = 1; row <= 25; ++row) {
        const std::string text = s.rowText(row);
        const std::size_t end = text.find_last_not_of(' ');
        if (text.find("Keys of this menu") != std::string::npos) titleEnd = end;
        if (text.find(c.esc) != std::string::npos) escEnd = end;
      }
      EXPECT_EQ(escEnd, titleEnd) << c.menu;
      help = ScreenOf(s);
    });
    s.type("x").then([&] { EXPECT_EQ(ScreenOf(s), before) << c.menu; });
    s.key(testing_support::F1).click(12, 40).then([&] { EXPECT_EQ(ScreenOf(s), before) << c.menu; });
    ASSERT_FALSE(s.run([] { RunPenwright(); })) << c.menu;
    EXPECT_NE(help, before) << c.menu;
  }
}

TEST(Shell, AfterPrintLettersTheMainMenuComesBack) {
  Session s;
  StoreSender(s);
  // Only a sender is stored, with no recipients and no letters, so Print Letters has nothing to
  // work on and returns to the main menu without another key.
  Choose(s, 'p').key(Enter);
  s.then([&] { EXPECT_EQ(s.rowText(1), kMainRow); });
  ASSERT_FALSE(s.run([] { RunPenwright(); }));
}

TEST(Shell, AClickOnAMenuItemChoosesIt) {
  Session s;
  StoreSender(s);
  s.click(1, 20);  // "Letters"
  s.then([&] { EXPECT_EQ(s.rowText(1), kLettersRow); });
  // The caption "Main" covers columns 62 to 65, so this click lands on the blanks after it. They
  // belong to the item as well.
  s.click(1, 70);  // "Main"
  s.then([&] { EXPECT_EQ(s.rowText(1), kMainRow); });
  s.click(1, 68);  // "Quit"
  ASSERT_TRUE(RunsToTheEnd(s, [] { RunPenwright(); }));
  // The screen is cleared when the program ends, and this attribute is what the clearing leaves in
  // the corner.
  EXPECT_EQ(s.attr(1, 1), 0x07);
}

TEST(Shell, EveryFlowPutsTheScreenBackAsItWas) {
  Session s;
  StoreSender(s);
  StoreRecipients(s, {"Smith John"});
  std::string before;
  Choose(s, 'r');
  // Rows 1 and 25 hold the menu and its description and differ from menu to menu. The 23 rows
  // between them must look the same after each flow, so one copy serves all three comparisons.
  s.then([&] { before = ScreenOf(s, 2, 24); });
  s.key(Enter).type("Doe Jane").key(Esc);  // add, abandoned
  s.then([&] { EXPECT_EQ(ScreenOf(s, 2, 24), before) << "after add"; });
  // The first Enter opens the list, the second picks Smith John and opens the form, and Esc then
  // leaves the form. The list and the form must both be gone.
  s.type("e").key(Enter).key(Enter).key(Esc);  // edit, abandoned
  s.then([&] { EXPECT_EQ(ScreenOf(s, 2, 24), before) << "after edit"; });
  s.type("m").key(Enter);
  s.type("u").key(Enter).key(Esc);  // the personal data, abandoned
  s.then([&] {
    // Compared from the main menu with a copy taken in the Recipients menu, so moving between
    // menus must not alter these rows either.
    EXPECT_EQ(ScreenOf(s, 2, 24), before) << "after the personal data";
    EXPECT_EQ(s.rowText(1), kMainRow);
  });
  ASSERT_FALSE(s.run([] { RunPenwright(); }));
}
