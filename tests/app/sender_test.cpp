// The sender's personal data from the main menu: saved with F1, ESC brings
// the earlier values back.
#include <gtest/gtest.h>

#include "app/screens/penwright.h"
#include "app/screens/sender.h"
#include "tests/app/shell_script.h"
#include "widgets/screen_defaults.h"

using namespace app_script;
using testing_support::Enter;
using testing_support::Esc;
using testing_support::F1;
using testing_support::Session;

namespace {
// Takes the raw bytes of the whole record, so a comparison also covers what lies behind a field's
// visible text.
std::string PersonBytesOf(const PersonRecord& r) { return std::string(reinterpret_cast<const char*>(&r), sizeof r); }
}  // namespace

TEST(Sender, TheFormShowsTheStoredDataAndF1ReplacesUserDat) {
  Session s;
  StoreSender(s, "Writer Wendy");
  Choose(s, 'u');
  s.then([&] {
    EXPECT_EQ(s.text(5, 10, 61), " Enter Your Personal Data - Press F1 to Save or ESC to Abort ");
    EXPECT_EQ(s.text(9, 36, 30), Padded("Writer Wendy", 30));
    EXPECT_EQ(s.text(11, 36, 20), Padded("Inkton", 20));
  });
  // PgDn jumps to the last field, so the text lands in the second note. The file check below shows
  // the other seven fields saved unchanged.
  s.key(testing_support::PgDn).type("see you").key(F1);
  s.then([&] { EXPECT_EQ(s.rowText(1), kMainRow); });
  Quit(s);
  ASSERT_TRUE(RunsToTheEnd(s, [] { RunPenwright(); }));
  EXPECT_EQ(s.readFile("user.dat"),
            PersonBytes({"Writer Wendy", "9 Quill Lane", "Inkton", "IN", "46000", "555-0100", "", "see you"}));
}

TEST(Sender, EscBringsBackTheValuesHeldBeforeTheForm) {
  Session s;
  StoreSender(s, "Writer Wendy");
  const std::string user = s.readFile("user.dat");
  Choose(s, 'u').key(testing_support::Home).type("Someone Else").key(Enter).type("Elsewhere").key(Esc);
  // Opening the form again shows what the program holds in memory; the file alone could not prove
  // that the typed values were dropped there too.
  Choose(s, 'u');
  s.then([&] {
    EXPECT_EQ(s.text(9, 36, 30), Padded("Writer Wendy", 30));
    EXPECT_EQ(s.text(10, 36, 30), Padded("9 Quill Lane", 30));
  });
  s.key(Esc);
  Quit(s);
  ASSERT_TRUE(RunsToTheEnd(s, [] { RunPenwright(); }));
  EXPECT_EQ(s.readFile("user.dat"), user);
}

TEST(Sender, EscKeepsTheEarlierRecordInMemory) {
  Session s;
  AppState app;
  ScreenContext ctx;
  // Fields other than the name start as zero bytes, and ESC must bring those back as well, not
  // turn them into blanks.
  app.sender = {};
  SetField(app.sender.name, "Writer Wendy");
  const PersonRecord before = app.sender;
  s.type("Other").key(Enter).type("Street").key(Esc);
  // Starts at a value other than the expected 0, so the result must come from EditSenderData.
  int result = -1;
  // The form is called directly, without the main menu, so that the test owns the AppState and can
  // look at it afterwards.
  ASSERT_TRUE(RunsToTheEnd(s, [&] {
    InitScreenAndMouse(ctx);
    result = EditSenderData(app, ctx);
  }));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(PersonBytesOf(app.sender), PersonBytesOf(before));
}
