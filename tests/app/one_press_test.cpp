// One press, one action: a press that ends a screen is not taken again by
// the screens that come after it while the button is still held.
#include <gtest/gtest.h>

#include <string>

#include "app/screens/penwright.h"
#include "tests/app/shell_script.h"

using namespace app_script;
using testing_support::Enter;
using testing_support::ScreenShows;
using testing_support::Session;

namespace {

}  // namespace

// A right click held for a tenth of a second leaves the Letters menu, and
// only that: the main menu stays, no form opens.
TEST(OnePress, AHeldRightClickLeavesOneMenuOnly) {
  Session s;
  StoreSender(s);
  Choose(s, 'l').then([&] { EXPECT_EQ(s.rowText(1), kLettersRow); });
  s.mouseDown(12, 40, 2).wait(100).then([&] {
    EXPECT_EQ(s.rowText(1), kMainRow);
    EXPECT_FALSE(ScreenShows(s, "Name (Last First)"));
  });
  s.mouseUp(2).wait(100).then([&] {
    EXPECT_EQ(s.rowText(1), kMainRow);
    EXPECT_FALSE(ScreenShows(s, "Name (Last First)"));
  });
  Quit(s);
  ASSERT_TRUE(RunsToTheEnd(s, [] { RunPenwright(); }));
}

// A click on the editor's top frame ends the editor; the button, still held
// over "Delete Letter" of the menu that comes back, does not choose it.
TEST(OnePress, AClickThatEndsTheEditorDoesNotChooseInTheMenuBehindIt) {
  Session s;
  StoreSender(s);
  s.writeFile("letter.idx", Padded("Invitation", 50) + Padded("1.frm", 12));
  s.writeFile("1.frm", "Dear <NAME>\r\n\x1A");
  Choose(s, 'l').type("e").key(Enter).key(Enter).key(Enter);  // Edit Letter: the letter, its description
  s.then([&] { EXPECT_NE(s.rowText(1), kLettersRow) << "the editor is not open"; });
  s.mouseDown(1, 45).wait(100).then([&] {
    EXPECT_EQ(s.rowText(1), kLettersRow);
    EXPECT_FALSE(ScreenShows(s, "TAG Letters To DELETE"));
  });
  s.mouseUp().wait(100).then([&] {
    EXPECT_EQ(s.rowText(1), kLettersRow);
    EXPECT_FALSE(ScreenShows(s, "TAG Letters To DELETE"));
  });
  s.click(1, 45).then([&] { EXPECT_TRUE(ScreenShows(s, "TAG Letters To DELETE")); });  // a new click does
  ASSERT_FALSE(s.run([] { RunPenwright(); }));
}
