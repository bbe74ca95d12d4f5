// The form-letter store: the letterhead template, adding and editing letters
// through the description form and the editor, and failed saves.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/letters.h"
#include "platform/safe_file.h"
#include "tests/app/shell_script.h"
#include "tests/support/session.h"
#include "widgets/zkmuinit.h"

namespace {

using app_script::Padded;
using app_script::RunAll;

using testing_support::Enter;
using testing_support::Esc;
using testing_support::F1;
using testing_support::Session;

PersonRecord Sender(const std::string& name) {
  PersonRecord r;
  SetField(r.name, name);
  SetField(r.street, "1 Main St");
  SetField(r.city, "Salem");
  SetField(r.state, "MA");
  SetField(r.zip, "01970");
  SetField(r.phone, "555-0199");
  SetField(r.note1, "");
  SetField(r.note2, "");
  return r;
}

std::string FileOf(const std::vector<std::string>& lines, bool endMark) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return endMark ? bytes + "\x1A" : bytes;
}

const std::vector<std::string> kAnneTemplate = {
    Padded("Anne Brown ", 30), Padded("1 Main St", 30), "Salem , MA 01970     ", Padded("555-0199", 18), " ",
    "<DATE>", " "};

struct Desk {
  AppState app;
  ScreenContext ctx;
};

// A started screen and a sender, as the program has them at the main menu.
Desk StartedDesk(const std::string& senderName = "Brown Anne") {
  Desk desk;
  InitScreenAndMouse(desk.ctx);
  desk.ctx.EditAttr = desk.ctx.FrameAttr;
  desk.app.sender = Sender(senderName);
  return desk;
}

bool ScreenShows(const Session& s, const std::string& text) {
  for (int row = 1; row <= 25; ++row)
    if (s.rowText(row).find(text) != std::string::npos) return true;
  return false;
}

}  // namespace

TEST(LettersTemplate, TurnsTheSenderNameAndBuildsTheAddressLine) {
  Session s;
  EXPECT_EQ(LetterheadTemplate(Sender("Brown Anne")), kAnneTemplate);
  EXPECT_EQ(LetterheadTemplate(Sender("Cher"))[0], std::string(30, ' '));
  EXPECT_EQ(TurnedName(Sender("  Le Anne Marie  ")), "Anne Marie Le ");
  EXPECT_EQ(LetterheadTemplate(Sender("Longfamilynamewithmany Givenname"))[0],  // the field keeps 30
            "Givenna Longfamilynamewithmany");
}

TEST(LettersAdd, TheFirstLetterSavedAtOnceGetsTheTemplateAndAnIndexRecord) {
  Session s;
  Desk d = StartedDesk();
  s.type("First letter").key(Enter);
  s.then([&] {
    EXPECT_TRUE(ScreenShows(s, "ESC = Abort  F1 = Save     \xB3 First letter"));
    EXPECT_TRUE(ScreenShows(s, "Anne Brown"));
  });
  s.key(F1);
  RunAll(s, [&] { AddLetter(d.app, d.ctx); });
  std::vector<std::string> saved = kAnneTemplate;
  saved.push_back("");
  EXPECT_EQ(s.readFile("1.frm"), FileOf(saved, true));
  EXPECT_EQ(s.readFile("letter.idx"), Padded("First letter", 50) + Padded("1.frm", 12));
  EXPECT_EQ(d.app.letterCount, 1);
}

TEST(LettersAdd, EscInTheEditorLeavesNeitherFileNorRecord) {
  Session s;
  Desk d = StartedDesk();
  s.type("Draft").key(Enter).key(Esc);
  s.type("Second try").key(Enter).key(F1);
  RunAll(s, [&] {
    AddLetter(d.app, d.ctx);
    EXPECT_FALSE(s.fileExists("1.frm"));
    EXPECT_FALSE(s.fileExists("letter.idx"));
    EXPECT_EQ(d.app.letterCount, 0);
    AddLetter(d.app, d.ctx);
  });
  EXPECT_EQ(s.readFile("letter.idx"), Padded("Second try", 50) + Padded("1.frm", 12));
}

TEST(LettersAdd, LeavingTheEditorByMouseStoresNothing) {
  Session s;
  Desk d = StartedDesk();
  s.type("Clicked").key(Enter).click(25, 59);  // the frame, in the column of F1's scan code
  s.type("Right").key(Enter).click(10, 10, 2);
  RunAll(s, [&] {
    AddLetter(d.app, d.ctx);
    AddLetter(d.app, d.ctx);
  });
  EXPECT_FALSE(s.fileExists("1.frm"));
  EXPECT_FALSE(s.fileExists("letter.idx"));
  EXPECT_EQ(d.app.letterCount, 0);
}

TEST(LettersAdd, ALetterBeyondTheLastRecordNumberIsRefusedWithANotice) {
  Session s;
  Desk d = StartedDesk();
  d.app.letterCount = 32767;
  s.then([&] { EXPECT_TRUE(ScreenShows(s, "No more letters can be stored")); }).key(Enter);
  RunAll(s, [&] { AddLetter(d.app, d.ctx); });
  EXPECT_EQ(d.app.letterCount, 32767);
  EXPECT_FALSE(s.fileExists("32768.frm"));
}

TEST(LettersAdd, AnEmptyDescriptionOrEscOpensNoEditor) {
  Session s;
  Desk d = StartedDesk();
  s.type("   ").key(Enter);
  s.type("abc").key(Esc);
  RunAll(s, [&] {
    AddLetter(d.app, d.ctx);
    AddLetter(d.app, d.ctx);
  });
  EXPECT_FALSE(s.fileExists("1.frm"));
  EXPECT_FALSE(s.fileExists("letter.idx"));
}

TEST(LettersAdd, ATypedParagraphIsSavedAsOneLongLine) {
  Session s;
  Desk d = StartedDesk();
  std::string paragraph;
  for (int i = 0; i < 20; ++i) paragraph += (i ? " word" : "word");
  s.type("Long").key(Enter);
  s.key(testing_support::Ins).key(testing_support::CtrlEnd).key(testing_support::End).key(Enter);
  s.type(paragraph).key(F1);
  RunAll(s, [&] { AddLetter(d.app, d.ctx); });
  std::vector<std::string> saved = kAnneTemplate;
  saved.push_back(paragraph);
  saved.push_back("");
  EXPECT_EQ(s.readFile("1.frm"), FileOf(saved, true));
}

TEST(LettersAdd, AnExistingFileOfTheNewNameIsOpenedAndDeletedOnEsc) {
  Session s;
  Desk d = StartedDesk();
  s.writeFile("1.frm", "put here by hand\r\n");
  s.type("Stray").key(Enter);
  s.then([&] { EXPECT_TRUE(ScreenShows(s, "put here by hand")); });
  s.key(Esc);
  RunAll(s, [&] { AddLetter(d.app, d.ctx); });
  EXPECT_FALSE(s.fileExists("1.frm"));
}

TEST(LettersEdit, AMissingLetterFileIsRecreatedFromTheTemplate) {
  Session s;
  Desk d = StartedDesk();
  s.writeFile("letter.idx", Padded("Old", 50) + Padded("1.frm", 12));
  d.app.letterCount = 1;
  d.app.letterEditing = 1;
  s.key(Enter);                                         // the only letter in the list
  s.key(testing_support::End).type(" new").key(Enter);  // the description, accepted with Enter
  s.then([&] { EXPECT_TRUE(ScreenShows(s, "Anne Brown")); });
  s.key(Esc);
  RunAll(s, [&] { EditLetter(d.app, d.ctx); });
  EXPECT_EQ(s.readFile("1.frm"), FileOf(kAnneTemplate, false));
  EXPECT_EQ(s.readFile("letter.idx"), Padded("Old", 50) + Padded("1.frm", 12));
}

TEST(LettersEdit, EnterAcceptsTheChangedDescriptionAndF1StoresIt) {
  Session s;
  Desk d = StartedDesk();
  s.writeFile("letter.idx", Padded("Old", 50) + Padded("1.frm", 12));
  s.writeFile("1.frm", "Dear <NAME>,\r\n\r\n\x1A");
  d.app.letterCount = 1;
  d.app.letterEditing = 1;
  s.key(Enter).key(testing_support::End).type(" one").key(Enter).key(F1);
  RunAll(s, [&] { EditLetter(d.app, d.ctx); });
  EXPECT_EQ(s.readFile("letter.idx"), Padded("Old one", 50) + Padded("1.frm", 12));
  EXPECT_EQ(s.readFile("1.frm"), "Dear <NAME>,\r\n\r\n\x1A");
}

TEST(LettersFailures, AFailedSaveIsReportedAndStoresNothing) {
  Session s;
  Desk d = StartedDesk();
  s.writeFile("letter.idx", Padded("Old", 50) + Padded("1.frm", 12));
  s.writeFile("1.frm", "old text\r\n\x1A");
  d.app.letterCount = 1;
  // A new letter whose save fails: no record, no file.
  s.type("New").key(Enter).key(testing_support::Ins).key(testing_support::CtrlEnd).type("x");
  s.then([] { platform::InjectWriteFailures(1, ENOSPC); });
  s.key(F1);
  s.then([&] { EXPECT_TRUE(ScreenShows(s, "2.frm")); });
  s.key(Enter);  // dismisses the report
  // An existing letter whose save fails keeps its text and its record.
  s.key(Enter).key(Enter).type("y");
  s.then([] { platform::InjectWriteFailures(1, ENOSPC); });
  s.key(F1);
  s.then([&] { EXPECT_TRUE(ScreenShows(s, "1.frm")); });
  s.key(Enter);
  RunAll(s, [&] {
    d.app.letterEditing = 0;
    AddLetter(d.app, d.ctx);
    d.app.letterEditing = 1;
    EditLetter(d.app, d.ctx);
  });
  EXPECT_EQ(d.app.letterCount, 1);
  EXPECT_FALSE(s.fileExists("2.frm"));
  EXPECT_EQ(s.readFile("letter.idx"), Padded("Old", 50) + Padded("1.frm", 12));
  EXPECT_EQ(s.readFile("1.frm"), "old text\r\n\x1A");
}

// A full disk in the middle of the index write (here: a file size limit
// that lets the record in only partly) must leave letter.idx as it was, or
// its length would count a letter that does not exist; the new letter's file
// goes with its record.
TEST(LettersFailures, AnIndexWriteCutShortLeavesTheIndexAndNoNewFile) {
  Session s;
  Desk d = StartedDesk();
  std::string index;
  for (const char* n : {"1", "2", "3"}) index += Padded(std::string("Letter ") + n, 50) + Padded(std::string(n) + ".frm", 12);
  s.writeFile("letter.idx", index);
  d.app.letterCount = 3;
  s.type("Four").key(Enter).key(F1);
  s.then([&] { EXPECT_TRUE(ScreenShows(s, "File error: letter.idx")); });
  s.key(Enter);
  rlimit kept{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &kept), 0);
  rlimit limited = kept;
  limited.rlim_cur = index.size() + 34;  // more than the letter file, half a record more than the index
  auto* keptHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  const bool returned = s.run([&] { AddLetter(d.app, d.ctx); });
  ::setrlimit(RLIMIT_FSIZE, &kept);
  std::signal(SIGXFSZ, keptHandler);
  ASSERT_TRUE(returned);
  EXPECT_EQ(d.app.letterCount, 3);
  EXPECT_EQ(s.readFile("letter.idx"), index);
  EXPECT_FALSE(s.fileExists("4.frm"));
}

TEST(LettersFailures, ALetterTheEditorCannotHoldWholeIsNotOpened) {
  std::string tooManyLines;
  for (int i = 1; i <= kEditorLines + 1; ++i) tooManyLines += "line " + std::to_string(i) + "\r\n";
  const std::string tooLongALine = "Dear " + std::string(1100, 'x') + "\r\n\x1A";
  for (const std::string& letter : {tooManyLines, tooLongALine}) {
    Session s;
    Desk d = StartedDesk();
    s.writeFile("letter.idx", Padded("Long", 50) + Padded("1.frm", 12));
    s.writeFile("1.frm", letter);
    d.app.letterCount = 1;
    d.app.letterEditing = 1;
    s.key(Enter).key(Enter);
    s.then([&] {
      EXPECT_TRUE(ScreenShows(s, "1.frm"));
      EXPECT_FALSE(ScreenShows(s, "ESC = Abort"));
    });
    s.key(Enter);
    RunAll(s, [&] { EditLetter(d.app, d.ctx); });
    EXPECT_EQ(s.readFile("1.frm"), letter);
  }
}

TEST(LettersFailures, ANameThatIsNotPlainIsNeverOpenedOrCreated) {
  Session s;
  Desk d = StartedDesk();
  s.writeFile("letter.idx", Padded("Elsewhere", 50) + Padded("../x.frm", 12));
  d.app.letterCount = 1;
  d.app.letterEditing = 1;
  s.key(Enter).key(Enter);
  s.then([&] { EXPECT_TRUE(ScreenShows(s, "../x.frm")); });
  s.key(Enter);
  RunAll(s, [&] { EditLetter(d.app, d.ctx); });
  EXPECT_FALSE(std::filesystem::exists(s.dir().parent_path() / "x.frm"));
  EXPECT_EQ(s.readFile("letter.idx"), Padded("Elsewhere", 50) + Padded("../x.frm", 12));
}

TEST(LettersFailures, ANewLetterNeverTakesAFileThatAnotherLetterUses) {
  Session s;
  Desk d = StartedDesk();
  // After a renumbering that found 2.frm in the way, letter 2 kept 3.frm.
  s.writeFile("letter.idx", Padded("One", 50) + Padded("1.frm", 12) + Padded("Two", 50) + Padded("3.frm", 12));
  s.writeFile("3.frm", "letter two\r\n\x1A");
  d.app.letterCount = 2;
  s.type("Three").key(Enter);
  s.then([&] { EXPECT_TRUE(ScreenShows(s, "3.frm")); });
  s.key(Enter);
  RunAll(s, [&] { AddLetter(d.app, d.ctx); });
  EXPECT_EQ(d.app.letterCount, 2);
  EXPECT_EQ(s.readFile("3.frm"), "letter two\r\n\x1A");
}
