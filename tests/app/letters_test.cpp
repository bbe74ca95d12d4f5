// The form-letter store: the letterhead template, adding and editing letters
// through the description form and the editor, and failed saves.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/screens/letters.h"
#include "app/stores/letter_store.h"
#include "app/stores/new_letter_file.h"
#include "platform/safe_file.h"
#include "tests/app/shell_script.h"
#include "tests/support/session.h"
#include "widgets/screen_defaults.h"

namespace {

using app_script::Padded;
using app_script::RunsToTheEnd;

using testing_support::Enter;
using testing_support::Esc;
using testing_support::F1;
using testing_support::ScreenShows;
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
    Padded("Anne Brown ", 30), Padded("1 Main St", 30), "Salem, MA 01970", Padded("555-0199", 18), " ",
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

}  // namespace

TEST(LettersTemplate, TurnsTheSenderNameAndBuildsTheAddressLine) {
  Session s;
  EXPECT_EQ(LetterheadTemplate(Sender("Brown Anne")), kAnneTemplate);
  EXPECT_EQ(LetterheadTemplate(Sender("Cher"))[0], std::string(30, ' '));
  EXPECT_EQ(TurnedName(Sender("  Le Anne Marie  ")), "Anne Marie Le ");
  EXPECT_EQ(LetterheadTemplate(Sender("Longfamilynamewithmany Givenname"))[0],  // the field keeps 30
            "Givenna Longfamilynamewithmany");
}

// The address line reads as a person writes it, whatever the fields hold.
TEST(LettersTemplate, TheAddressLineHasNoStrayBlanks) {
  Session s;
  struct Case {
    const char *city, *state, *zip, *line;
  };
  const Case cases[] = {
      {"Springfield", "IL", "62701", "Springfield, IL 62701"},
      {"Kobenhavn", "", "1165", "Kobenhavn, 1165"},
      {"Kobenhavn", "  ", "1165", "Kobenhavn, 1165"},
      {"Berlin", "", "10115", "Berlin, 10115"},
      {"Salem", "MA", "", "Salem, MA"},
      {"  Salem  ", "MA", "01970-1234", "Salem, MA 01970-1234"},
  };
  for (const Case& c : cases) {
    PersonRecord sender = Sender("Brown Anne");
    SetField(sender.city, c.city);
    SetField(sender.state, c.state);
    SetField(sender.zip, c.zip);
    EXPECT_EQ(LetterheadTemplate(sender)[2], c.line) << c.city << "|" << c.state << "|" << c.zip;
  }
  PersonRecord unvisited = Sender("Brown Anne");
  unvisited.state.fill('\0');  // a field the sender never visited keeps its zero bytes
  EXPECT_EQ(LetterheadTemplate(unvisited)[2], "Salem, 01970");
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
  ASSERT_TRUE(RunsToTheEnd(s, [&] { AddLetter(d.app, d.ctx); }));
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
  ASSERT_TRUE(RunsToTheEnd(s, [&] {
    AddLetter(d.app, d.ctx);
    EXPECT_FALSE(s.fileExists("1.frm"));
    EXPECT_FALSE(s.fileExists("letter.idx"));
    EXPECT_EQ(d.app.letterCount, 0);
    AddLetter(d.app, d.ctx);
  }));
  EXPECT_EQ(s.readFile("letter.idx"), Padded("Second try", 50) + Padded("1.frm", 12));
}

TEST(LettersAdd, LeavingTheEditorByMouseStoresNothing) {
  Session s;
  Desk d = StartedDesk();
  s.type("Clicked").key(Enter).click(25, 59);  // the frame, in the column of F1's scan code
  s.type("Right").key(Enter).click(10, 10, 2);
  ASSERT_TRUE(RunsToTheEnd(s, [&] {
    AddLetter(d.app, d.ctx);
    AddLetter(d.app, d.ctx);
  }));
  EXPECT_FALSE(s.fileExists("1.frm"));
  EXPECT_FALSE(s.fileExists("letter.idx"));
  EXPECT_EQ(d.app.letterCount, 0);
}

TEST(LettersAdd, ALetterBeyondTheLastRecordNumberIsRefusedWithANotice) {
  Session s;
  Desk d = StartedDesk();
  d.app.letterCount = 32767;
  s.then([&] { EXPECT_TRUE(ScreenShows(s, "No more letters can be stored")); }).key(Enter);
  ASSERT_TRUE(RunsToTheEnd(s, [&] { AddLetter(d.app, d.ctx); }));
  EXPECT_EQ(d.app.letterCount, 32767);
  EXPECT_FALSE(s.fileExists("32768.frm"));
}

TEST(LettersAdd, AnEmptyDescriptionOrEscOpensNoEditor) {
  Session s;
  Desk d = StartedDesk();
  s.type("   ").key(Enter);
  s.type("abc").key(Esc);
  ASSERT_TRUE(RunsToTheEnd(s, [&] {
    AddLetter(d.app, d.ctx);
    AddLetter(d.app, d.ctx);
  }));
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
  ASSERT_TRUE(RunsToTheEnd(s, [&] { AddLetter(d.app, d.ctx); }));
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
  ASSERT_TRUE(RunsToTheEnd(s, [&] { AddLetter(d.app, d.ctx); }));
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
  ASSERT_TRUE(RunsToTheEnd(s, [&] { EditLetter(d.app, d.ctx); }));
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
  ASSERT_TRUE(RunsToTheEnd(s, [&] { EditLetter(d.app, d.ctx); }));
  EXPECT_EQ(s.readFile("letter.idx"), Padded("Old one", 50) + Padded("1.frm", 12));
  EXPECT_EQ(s.readFile("1.frm"), "Dear <NAME>,\r\n\r\n\x1A");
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
  // The description form is open again with what was typed; ESC gives up.
  s.then([&] { EXPECT_EQ(s.text(12, 21, 4), "Four"); }).key(Esc);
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

TEST(LettersFailures, ALetterWithMoreLinesThanTheEditorHoldsIsNotOpened) {
  std::string tooManyLines;
  for (int i = 1; i <= kEditorLines + 1; ++i) tooManyLines += "line " + std::to_string(i) + "\r\n";
  Session s;
  Desk d = StartedDesk();
  s.writeFile("letter.idx", Padded("Long", 50) + Padded("1.frm", 12));
  s.writeFile("1.frm", tooManyLines);
  d.app.letterCount = 1;
  d.app.letterEditing = 1;
  s.key(Enter).key(Enter);
  s.then([&] {
    EXPECT_TRUE(ScreenShows(s, "1.frm"));
    EXPECT_TRUE(ScreenShows(s, "more than 1300 lines"));
    EXPECT_FALSE(ScreenShows(s, "ESC = Abort"));
  });
  s.key(Enter);
  ASSERT_TRUE(RunsToTheEnd(s, [&] { EditLetter(d.app, d.ctx); }));
  EXPECT_EQ(s.readFile("1.frm"), tooManyLines);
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
  ASSERT_TRUE(RunsToTheEnd(s, [&] { EditLetter(d.app, d.ctx); }));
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
  ASSERT_TRUE(RunsToTheEnd(s, [&] { AddLetter(d.app, d.ctx); }));
  EXPECT_EQ(d.app.letterCount, 2);
  EXPECT_EQ(s.readFile("3.frm"), "letter two\r\n\x1A");
}

namespace {

using testing_support::Backspace;
using testing_support::CtrlHome;
using testing_support::Del;
using testing_support::Home;
using testing_support::Ins;
using testing_support::Up;

// n words of `word`, one blank between them, and one after the last when asked.
std::string Words(const std::string& word, int n, bool blankAfter = false) {
  std::string text;
  for (int i = 0; i < n; ++i) text += (i ? " " : "") + word;
  return blankAfter ? text + " " : text;
}

// The text rows of the editor (rows 2-24), to compare what it shows.
std::string TextRows(const Session& s) {
  std::string rows;
  for (int row = 2; row <= 24; ++row) rows += s.rowText(row) + "\n";
  return rows;
}

// Letter 1 on file with this text; the desk set up to edit it.
Desk DeskWithLetter(Session& s, const std::string& text) {
  Desk d = StartedDesk();
  s.writeFile("letter.idx", Padded("Kept", 50) + Padded("1.frm", 12));
  s.writeFile("1.frm", text);
  d.app.letterCount = 1;
  d.app.letterEditing = 1;
  return d;
}

// Edit Letter: the only letter in the list, the description as it is.
Session& OpenLetterOne(Session& s) { return s.key(Enter).key(Enter); }

const std::string kOld = "old text\r\n\x1A";

}  // namespace

// A paragraph longer than the old 1,023-byte line limit, typed or made by
// joining two paragraphs with Del, is saved as one line and opens again as it
// was: the same bytes on disk after a second save, the same screen.
TEST(LettersLongParagraphs, OpenAgainUnchangedOnDiskAndOnScreen) {
  // 4-letter words: 15 to a 75-column line, so the rows of a paragraph are known.
  const std::string typed = Words("abcd", 260);             // 1,299 characters
  const std::string first = Words("abcd", 220, true);       // 1,100, ends in a blank
  const std::string second = Words("efgh", 220);            // 1,099: 14 full rows and one of 10 words
  struct Case {
    const char* what;
    std::function<void(Session&)> make;
    std::string paragraph;
  } cases[] = {
      {"typed", [&](Session& s) { s.type(typed); }, typed},
      {"joined with Del",
       [&](Session& s) {
         s.type(first).key(Enter).type(second);
         s.key(Up, 14).key(Home).key(testing_support::Left).key(Del);  // at the first paragraph's mark
       },
       first + second},
  };
  for (const Case& c : cases) {
    Session s;
    Desk d = StartedDesk();
    std::string shownBefore, shownAfter;
    s.type("Long").key(Enter).key(Ins).key(testing_support::CtrlEnd).key(testing_support::End).key(Enter);
    c.make(s);
    s.key(CtrlHome).then([&] { shownBefore = TextRows(s); }).key(F1);
    OpenLetterOne(s).key(CtrlHome).then([&] { shownAfter = TextRows(s); }).key(F1);
    ASSERT_TRUE(RunsToTheEnd(s, [&] {
      AddLetter(d.app, d.ctx);
      d.app.letterEditing = 1;
      EditLetter(d.app, d.ctx);
    }));
    std::vector<std::string> saved = kAnneTemplate;
    saved.push_back(c.paragraph);
    saved.push_back("");
    EXPECT_EQ(s.readFile("1.frm"), FileOf(saved, true)) << c.what;
    EXPECT_EQ(shownAfter, shownBefore) << c.what;
    EXPECT_NE(shownBefore.find("abcd abcd"), std::string::npos) << c.what;
  }
}

// Files made outside the program: a 20,000-character line opens and is saved
// whole; a CR or LF alone is part of its line; byte 255 (the editor's
// paragraph mark) becomes a blank, the user is told, and overtyping it
// replaces it in place.
TEST(LettersOutsideFiles, OpenWithoutLosingOrMovingText) {
  const std::string huge = Words("word", 4000);  // 19,999 characters
  struct Case {
    const char* what;
    std::string file;
    std::function<void(Session&)> keys;
    std::string saved;
    const char* notice;  // text of a notice shown before the editor, or nullptr
  } cases[] = {
      {"a 20,000-character line", huge + "\r\n\x1A", [](Session&) {}, huge + "\r\n\x1A", nullptr},
      {"lone CR and LF", "a\rb\nc\r\nd\r\n", [](Session&) {}, "a\rb\nc\r\nd\r\n", nullptr},
      {"byte 255 overtyped", "AB\xFF" "CD EF\r\n",
       [](Session& s) { s.key(CtrlHome).key(testing_support::Right, 2).type("Z"); }, "ABZCD EF\r\n\r\n\x1A",
       "1 character(s) 255"},
  };
  for (const Case& c : cases) {
    Session s;
    Desk d = DeskWithLetter(s, c.file);
    OpenLetterOne(s);
    if (c.notice) s.then([&] { EXPECT_TRUE(ScreenShows(s, c.notice)) << c.what; }).key(Enter);
    s.then([&] { EXPECT_TRUE(ScreenShows(s, "ESC = Abort")) << c.what; });
    c.keys(s);
    s.key(F1);
    ASSERT_TRUE(RunsToTheEnd(s, [&] { EditLetter(d.app, d.ctx); }));
    EXPECT_EQ(s.readFile("1.frm"), c.saved) << c.what;
  }
}

// Edit Letter and F1 without an edit leave the file byte for byte as it
// was: words longer than the margin, trailing empty lines, a file without
// its Ctrl-Z, and moves that change nothing visible (End on an empty line).
TEST(LettersOpenAndSave, WithoutAnEditTheFileStaysByteForByte) {
  const std::string url = "https://example.org/" + std::string(70, 'p');
  struct Case {
    const char* what;
    std::string file;
    std::function<void(Session&)> keys;
  } cases[] = {
      {"a 90-character address", "See " + url + " today\r\n\x1A", [](Session&) {}},
      {"a line of 80 underscores", std::string(80, '_') + "\r\n\r\n\x1A", [](Session&) {}},
      {"trailing empty lines", "Dear Sir\r\n\r\n\r\n\r\n\x1A", [](Session&) {}},
      {"no Ctrl-Z", "Dear Sir\r\nYours\r\n", [](Session&) {}},
      {"End on an empty line", "Dear Sir\r\n\r\nYours\r\n\x1A",
       [](Session& s) { s.key(CtrlHome).key(testing_support::Down).key(testing_support::End); }},
  };
  for (const Case& c : cases) {
    Session s;
    Desk d = DeskWithLetter(s, c.file);
    OpenLetterOne(s);
    c.keys(s);
    s.key(F1);
    ASSERT_TRUE(RunsToTheEnd(s, [&] { EditLetter(d.app, d.ctx); }));
    EXPECT_EQ(s.readFile("1.frm"), c.file) << c.what;
  }
}

TEST(LettersOutsideFiles, ALoneCrOrLfShowsAsItsGlyphInsideTheLine) {
  Session s;
  Desk d = DeskWithLetter(s, "a\rb\nc\r\n");
  OpenLetterOne(s).then([&] { EXPECT_EQ(s.text(2, 2, 5), "a\rb\nc"); }).key(Esc);
  ASSERT_TRUE(RunsToTheEnd(s, [&] { EditLetter(d.app, d.ctx); }));
}

// A save that fails (full disk, read-only directory) is reported, and the
// user is back in the editor with the text as it was; the file keeps its old
// text, and a second F1 saves.
TEST(LettersSave, AFailedSaveKeepsTheEditorOpenAndASecondF1Saves) {
  Session s;
  Desk d = DeskWithLetter(s, kOld);
  OpenLetterOne(s).key(Ins).key(CtrlHome).type("new ");
  s.then([] { platform::InjectWriteFailures(1, ENOSPC); }).key(F1);
  s.then([&] {
    EXPECT_TRUE(ScreenShows(s, "File error: 1.frm"));
    EXPECT_TRUE(ScreenShows(s, "No space left on device"));
  });
  s.key(Enter);
  s.then([&] {
    EXPECT_EQ(s.readFile("1.frm"), kOld);
    EXPECT_EQ(s.text(2, 2, 12), "new old text");
    EXPECT_TRUE(ScreenShows(s, "ESC = Abort"));
  });
  s.type("again ").key(F1);
  ASSERT_TRUE(RunsToTheEnd(s, [&] { EditLetter(d.app, d.ctx); }));
  EXPECT_EQ(s.readFile("1.frm"), "new again old text\r\n\r\n\x1A");
  EXPECT_EQ(s.readFile("letter.idx"), Padded("Kept", 50) + Padded("1.frm", 12));
}

TEST(LettersSave, ANewLetterWhoseSaveFailedIsStoredByTheSecondF1) {
  Session s;
  Desk d = StartedDesk();
  s.type("New").key(Enter).key(Ins).key(CtrlHome).type("x");
  s.then([] { platform::InjectWriteFailures(1, ENOSPC); }).key(F1);
  s.key(Enter).key(F1);
  ASSERT_TRUE(RunsToTheEnd(s, [&] { AddLetter(d.app, d.ctx); }));
  std::vector<std::string> saved = kAnneTemplate;
  saved[0] = "x" + saved[0];
  saved.push_back("");
  EXPECT_EQ(s.readFile("1.frm"), FileOf(saved, true));
  EXPECT_EQ(d.app.letterCount, 1);
  EXPECT_EQ(s.readFile("letter.idx"), Padded("New", 50) + Padded("1.frm", 12));
}

TEST(LettersSave, ASaveIntoAReadOnlyDirectoryFailsAndSucceedsOnceWritable) {
  Session s;
  const std::filesystem::path dir = s.dir() / "ro";
  std::filesystem::create_directory(dir);
  if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << "); the full disk case covers the path";
  Desk d = DeskWithLetter(s, kOld);
  for (const char* name : {"letter.idx", "1.frm"}) s.writeFile(std::string("ro/") + name, s.readFile(name));
  std::filesystem::current_path(dir);
  auto remount = [&](unsigned long flags) {
    ASSERT_EQ(::mount("tmpfs", dir.c_str(), "tmpfs", MS_REMOUNT | flags, "size=64k"), 0);
  };
  OpenLetterOne(s).key(Ins).key(CtrlHome).type("new ");
  s.then([&] { remount(MS_RDONLY); }).key(F1);
  s.then([&] { EXPECT_TRUE(ScreenShows(s, "Read-only file system")); }).key(Enter);
  s.then([&] { remount(0); }).key(F1);
  const bool returned = s.run([&] { EditLetter(d.app, d.ctx); });
  const std::string saved = s.readFile("ro/1.frm");
  std::filesystem::current_path(s.dir());
  ::umount2(dir.c_str(), MNT_DETACH);
  ASSERT_TRUE(returned);
  EXPECT_EQ(saved, "new old text\r\n\r\n\x1A");
}

// ESC, a right click or a click on the frame with changes asks "Discard
// changes? Y/N"; only Y leaves without saving. Without changes they leave at
// once.
TEST(LettersLeaving, LeavingWithChangesAsksFirst) {
  struct Case {
    const char* what;
    bool change;  // the text was changed first
    std::function<void(Session&)> leave;
    std::string answer;  // empty: no question expected
    bool stillEditing;
  } cases[] = {
      {.what = "ESC, no change", .change = false, .leave = [](Session& s) { s.key(Esc); },
       .answer = "", .stillEditing = false},
      {.what = "ESC, Y", .change = true, .leave = [](Session& s) { s.key(Esc); },
       .answer = "y", .stillEditing = false},
      {.what = "ESC, N", .change = true, .leave = [](Session& s) { s.key(Esc); },
       .answer = "n", .stillEditing = true},
      {.what = "ESC, another key", .change = true, .leave = [](Session& s) { s.key(Esc); },
       .answer = "q", .stillEditing = true},
      {.what = "right click, Y", .change = true, .leave = [](Session& s) { s.click(10, 10, 2); },
       .answer = "Y", .stillEditing = false},
      {.what = "click on the frame, Y", .change = true, .leave = [](Session& s) { s.click(1, 40); },
       .answer = "Y", .stillEditing = false},
  };
  for (const Case& c : cases) {
    Session s;
    Desk d = DeskWithLetter(s, kOld);
    platform::Cursor before;
    OpenLetterOne(s).key(Ins).key(CtrlHome);
    if (c.change) s.type("new ");
    s.then([&] { before = s.cursor(); });
    c.leave(s);
    if (!c.answer.empty()) s.then([&] { EXPECT_TRUE(ScreenShows(s, "Discard changes? Y/N")) << c.what; }).type(c.answer);
    if (c.stillEditing) {
      s.then([&] {
        EXPECT_EQ(s.text(2, 2, 12), "new old text") << c.what;
        EXPECT_EQ(s.cursor(), before) << c.what;  // where it was, as it was
      });
      s.key(F1);
    }
    ASSERT_TRUE(RunsToTheEnd(s, [&] { EditLetter(d.app, d.ctx); }));
    EXPECT_EQ(s.readFile("1.frm"), c.stillEditing ? "new old text\r\n\r\n\x1A" : kOld) << c.what;
  }
}

// A hangup, terminate or interrupt while the editor holds changed text puts
// the text, as the letter format has it, in the rescue file beside the
// letter before the program ends; the letter and its record stay as they were.
TEST(LettersRescue, AnEndingSignalKeepsChangedTextInTheRescueFile) {
  struct Case {
    const char* what;
    int signal;
    std::function<void(Session&)> before;  // what the user was doing when it came
  } cases[] = {
      {"hangup while typing", SIGHUP, [](Session&) {}},
      {"terminate while typing", SIGTERM, [](Session&) {}},
      {"interrupt while typing", SIGINT, [](Session&) {}},
      {"hangup at the discard question", SIGHUP, [](Session& s) { s.key(Esc); }},
      {"terminate at a failed save's report", SIGTERM,
       [](Session& s) { s.then([] { platform::InjectWriteFailures(1, ENOSPC); }).key(F1); }},
  };
  for (const Case& c : cases) {
    Session s;
    Desk d = DeskWithLetter(s, kOld);
    OpenLetterOne(s).key(Ins).key(CtrlHome).type("new ");
    c.before(s);
    s.endingSignal(c.signal);
    EXPECT_FALSE(s.run([&] { EditLetter(d.app, d.ctx); })) << c.what;
    EXPECT_EQ(s.endedBy(), c.signal) << c.what;
    EXPECT_EQ(s.readFile("1.sav"), "new old text\r\n\r\n\x1A") << c.what;
    EXPECT_EQ(s.readFile("1.frm"), kOld) << c.what;
    EXPECT_EQ(s.readFile("letter.idx"), Padded("Kept", 50) + Padded("1.frm", 12)) << c.what;
  }
}

TEST(LettersRescue, UnchangedTextLeavesNoRescueFile) {
  Session s;
  Desk d = DeskWithLetter(s, kOld);
  OpenLetterOne(s).key(CtrlHome).endingSignal(SIGHUP);
  EXPECT_FALSE(s.run([&] { EditLetter(d.app, d.ctx); }));
  EXPECT_EQ(s.endedBy(), SIGHUP);
  EXPECT_FALSE(s.fileExists("1.sav"));
  EXPECT_EQ(s.readFile("1.frm"), kOld);
}

// The next Edit Letter of that letter offers the rescued text: Y edits it
// (and a save then removes the rescue file), N keeps the saved letter and
// removes the rescue file. Other keys do not answer.
TEST(LettersRescue, TheNextEditOffersTheRescuedText) {
  const std::string rescued = "rescued text\r\n\r\n\x1A";
  struct Case {
    const char* what;
    std::string answer;
    std::string shown;  // first text row of the editor
    std::string saved;
  } cases[] = {
      {"Y", "xY", "rescued text", rescued},
      {"N", "N", "old text", kOld},  // opened and saved without an edit: unchanged
  };
  for (const Case& c : cases) {
    Session s;
    Desk d = DeskWithLetter(s, kOld);
    s.writeFile("1.sav", rescued);
    OpenLetterOne(s).then([&] { EXPECT_TRUE(ScreenShows(s, "1.sav")) << c.what; }).type(c.answer);
    s.then([&] { EXPECT_EQ(s.text(2, 2, c.shown.size()), c.shown) << c.what; }).key(F1);
    ASSERT_TRUE(RunsToTheEnd(s, [&] { EditLetter(d.app, d.ctx); }));
    EXPECT_EQ(s.readFile("1.frm"), c.saved) << c.what;
    EXPECT_FALSE(s.fileExists("1.sav")) << c.what;
  }
}

// A new letter ended by a signal before its first save leaves no letter file
// without an index record; its text waits in the rescue file, which the next
// Add Letter offers.
TEST(LettersRescue, ANewLetterCutOffLeavesOnlyItsRescueWhichAddLetterOffers) {
  Session s;
  {
    Desk d = StartedDesk();
    s.type("Draft").key(Enter).key(Ins).key(CtrlHome).type("Hello ").endingSignal(SIGTERM);
    EXPECT_FALSE(s.run([&] { AddLetter(d.app, d.ctx); }));
    EXPECT_EQ(s.endedBy(), SIGTERM);
  }
  std::vector<std::string> text = kAnneTemplate;
  text[0] = "Hello " + text[0];
  text.push_back("");
  EXPECT_FALSE(s.fileExists("1.frm"));
  EXPECT_FALSE(s.fileExists("letter.idx"));
  EXPECT_FALSE(s.fileExists(kNewLetterNote));  // nothing left for the start-up to settle
  EXPECT_EQ(s.readFile("1.sav"), FileOf(text, true));

  Desk d = StartedDesk();
  s.type("Again").key(Enter);
  s.then([&] { EXPECT_TRUE(ScreenShows(s, "1.sav")); }).type("y").key(F1);
  ASSERT_TRUE(RunsToTheEnd(s, [&] { AddLetter(d.app, d.ctx); }));
  EXPECT_EQ(s.readFile("1.frm"), FileOf(text, true));
  EXPECT_EQ(s.readFile("letter.idx"), Padded("Again", 50) + Padded("1.frm", 12));
  EXPECT_FALSE(s.fileExists("1.sav"));
  EXPECT_FALSE(s.fileExists(kNewLetterNote));
  EXPECT_EQ(d.app.letterCount, 1);
}

// The offer of a new letter's rescued text waits for an answer before the
// letter's file is made: ending there leaves nothing behind.
TEST(LettersRescue, EndingAtTheOfferLeavesNoNewLetterFile) {
  Session s;
  Desk d = StartedDesk();
  s.writeFile("1.sav", kOld);
  s.type("Again").key(Enter).then([&] { EXPECT_TRUE(ScreenShows(s, "1.sav")); }).endingSignal(SIGHUP);
  EXPECT_FALSE(s.run([&] { AddLetter(d.app, d.ctx); }));
  EXPECT_EQ(s.endedBy(), SIGHUP);
  EXPECT_FALSE(s.fileExists("1.frm"));
  EXPECT_EQ(s.readFile("1.sav"), kOld);
}

TEST(LettersRescue, TheRescueFileNameIsNeverALetterName) {
  Session s;
  EXPECT_EQ(RescueFileName("3.frm"), "3.sav");
  EXPECT_EQ(RescueFileName("12.frm"), "12.sav");
  EXPECT_EQ(RescueFileName("notes"), "notes.sav");
  EXPECT_EQ(RescueFileName("odd.sav"), "odd.sav.sav");  // a letter.idx from elsewhere may name one
}

// Five paragraphs of 20,000 characters are few lines on file but more than
// the editor's 1300 once wrapped: opening them would cut the last ones off.
TEST(LettersFailures, ALetterTooLongOnceWrappedIsNotOpened) {
  std::string letter;
  for (int i = 0; i < 5; ++i) letter += Words("word", 4000) + "\r\n";
  Session s;
  Desk d = DeskWithLetter(s, letter);
  OpenLetterOne(s);
  s.then([&] { EXPECT_TRUE(ScreenShows(s, "once wrapped at 75 columns")); });
  s.key(Enter);
  ASSERT_TRUE(RunsToTheEnd(s, [&] { EditLetter(d.app, d.ctx); }));
  EXPECT_EQ(s.readFile("1.frm"), letter);
  EXPECT_EQ(s.readFile("letter.idx"), Padded("Kept", 50) + Padded("1.frm", 12));
}
