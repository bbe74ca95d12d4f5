// The file error path and the full recipient list: a box says what went
// wrong, a key puts the screen back, the program goes on and no file is left
// half-written.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "app/screens/file_errors.h"
#include "app/screens/penwright.h"
#include "services/strings.h"
#include "widgets/screen_defaults.h"
#include "platform/safe_file.h"
#include "tests/app/shell_script.h"

using namespace app_script;
using testing_support::Enter;
using testing_support::Esc;
using testing_support::F1;
using testing_support::Session;

TEST(FileErrors, AFailedAddIsShownAndSurvived) {
  Session s;
  StoreSender(s);
  std::string before;
  Choose(s, 'r').then([&] { before = ScreenOf(s, 2, 24); });
  s.key(Enter).type("Smith John");
  s.then([] { platform::InjectWriteFailures(1, ENOSPC); });
  s.key(F1);
  s.then([&] {
    EXPECT_EQ(s.text(11, 15, 21), "File error: recip.dat");
    EXPECT_EQ(s.text(12, 15, 23), "No space left on device");
    EXPECT_EQ(s.text(14, 15, 25), "Press any key to continue");
    EXPECT_EQ(s.attr(10, 13), 0x34);  // framed in the start-up colours
    EXPECT_EQ(s.attr(11, 15), 0x30);
  });
  s.key(Enter);
  // The form is open again with what was typed; ESC gives up.
  s.then([&] { EXPECT_EQ(s.text(9, 36, 10), "Smith John"); }).key(Esc);
  s.then([&] {
    EXPECT_EQ(ScreenOf(s, 2, 24), before);
    EXPECT_EQ(s.rowText(1), kRecipientsRow);
    EXPECT_FALSE(s.fileExists("recip.dat"));
    EXPECT_FALSE(s.fileExists("recip.idx"));
  });
  // Nothing was counted: the next add is record 1.
  s.key(Enter).type("Doe Jane").key(F1);
  s.type("m").key(Enter);
  Quit(s);
  ASSERT_TRUE(RunsToTheEnd(s, [] { RunPenwright(); }));
  EXPECT_EQ(s.readFile("recip.dat"), PersonBytes({"Doe Jane", "", "", "", "", "", "", ""}));
  EXPECT_EQ(s.readFile("recip.idx"), Padded("Doe Jane", 30));
}

TEST(FileErrors, AFailedEditLeavesTheRecordAsItWas) {
  Session s;
  StoreSender(s);
  StoreRecipients(s, {"Smith John"});
  const std::string dat = s.readFile("recip.dat"), idx = s.readFile("recip.idx");
  Choose(s, 'r').type("e").key(Enter).key(Enter).type("Brown");
  s.then([&] {
    std::filesystem::remove(s.dir() / "recip.idx");
    std::filesystem::create_directory(s.dir() / "recip.idx");  // cannot be written, not even by root
  });
  s.key(F1);
  s.then([&] {
    EXPECT_EQ(s.text(11, 15, 21), "File error: recip.idx");
    std::filesystem::remove(s.dir() / "recip.idx");
    s.writeFile("recip.idx", idx);
  });
  s.key(Esc).key(Esc).type("m").key(Enter);  // the box, then the form that came back
  Quit(s);
  ASSERT_TRUE(RunsToTheEnd(s, [] { RunPenwright(); }));
  EXPECT_EQ(s.readFile("recip.dat"), dat);
}

TEST(FileErrors, AFailedSaveOfThePersonalDataKeepsTheFileAndTheOldValues) {
  Session s;
  StoreSender(s, "Writer Wendy");
  const std::string user = s.readFile("user.dat");
  Choose(s, 'u').key(testing_support::Home).type("Other");
  s.then([] { platform::InjectWriteFailures(1, EIO); });
  s.key(F1);
  s.then([&] { EXPECT_EQ(s.text(11, 15, 20), "File error: user.dat"); });
  s.key(Enter).key(Esc);  // the box, then the form that came back
  Choose(s, 'u').then([&] { EXPECT_EQ(s.text(9, 36, 30), Padded("Writer Wendy", 30)); });
  s.key(Esc);
  Quit(s);
  ASSERT_TRUE(RunsToTheEnd(s, [] { RunPenwright(); }));
  EXPECT_EQ(s.readFile("user.dat"), user);
}

TEST(FileErrors, AFailedFirstSaveBringsTheFormBackWithWhatWasTyped) {
  Session s;
  s.type("Writer Wendy");
  s.then([] { platform::InjectWriteFailures(1, ENOSPC); });
  s.key(F1);
  s.then([&] { EXPECT_EQ(s.text(11, 15, 20), "File error: user.dat"); });
  s.key(Enter);
  // With no earlier values to return to, the form keeps the typed text, and the next F1 can save
  // it.
  s.then([&] { EXPECT_EQ(s.text(9, 36, 30), Padded("Writer Wendy", 30)); });
  s.key(F1);
  Quit(s);
  ASSERT_TRUE(RunsToTheEnd(s, [] { RunPenwright(); }));
  EXPECT_EQ(s.readFile("user.dat").substr(0, 30), Padded("Writer Wendy", 30));
}

// A reason longer than the box goes on over further lines, broken at blanks:
// its end is often the part that matters (the name a letter kept).
TEST(FileErrors, ALongReasonIsShownWholeOverSeveralLines) {
  Session s;
  ScreenContext ctx;
  InitScreenAndMouse(ctx);
  const std::string reason = "a file of this name is in the way; the letter keeps the name 17.frm";
  s.then([&] {
    EXPECT_EQ(s.text(11, 15, 17), "File error: 2.frm");
    std::string shown;
    // The reason has 67 characters and 52 columns are read, so it needs two rows. Joining the
    // trimmed rows with one blank restores it wherever the break falls, but not if a word was
    // split or lost.
    for (int row = 12; row <= 13; ++row) {
      if (row > 12) shown += ' ';
      shown += Trim(s.text(row, 15, 52));
    }
    EXPECT_EQ(shown, reason);
    // One row lower than in the first test, because the reason takes one row more.
    EXPECT_EQ(s.text(15, 15, 25), "Press any key to continue");
  });
  s.key(Enter);
  ASSERT_TRUE(RunsToTheEnd(s, [&] { ReportFileError(ctx, "2.frm", reason); }));
}

TEST(FileErrors, AFullRecipientListSaysWhyNothingIsAdded) {
  Session s;
  StoreSender(s);
  const std::string record = PersonBytes({"Smith John", "", "", "", "", "", "", ""});
  std::string dat, idx;
  dat.reserve(32767u * 196);
  for (int i = 0; i < 32767; ++i) dat += record;
  for (int i = 0; i < 32767; ++i) idx += Padded("Smith John", 30);
  s.writeFile("recip.dat", dat);
  s.writeFile("recip.idx", idx);
  // The same Enter opened the add form in the first test; here the notice comes before anything
  // can be typed.
  Choose(s, 'r').key(Enter);
  s.then([&] {
    EXPECT_EQ(s.text(11, 15, 45), "The recipient list is full: 32767 recipients.");
    EXPECT_EQ(s.text(12, 15, 50), "Nothing was added. Delete recipients to make room.");
  });
  s.key(Enter);
  s.then([&] { EXPECT_EQ(s.rowText(1), kRecipientsRow); });
  s.type("m").key(Enter);
  Quit(s);
  ASSERT_TRUE(RunsToTheEnd(s, [] { RunPenwright(); }));
  EXPECT_EQ(std::filesystem::file_size(s.dir() / "recip.dat"), 32767u * 196);
  EXPECT_EQ(std::filesystem::file_size(s.dir() / "recip.idx"), 32767u * 30);
}
