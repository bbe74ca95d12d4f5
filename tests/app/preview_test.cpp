// The print preview: its text against the bytes the print run writes, the
// page marks, stepping through the recipients, the check's findings, and
// the way back to the letter list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/merge/letter_check.h"
#include "app/merge/merge.h"
#include "app/screens/merge_print.h"
#include "app/screens/preview.h"
#include "app/stores/recipient_store.h"
#include "services/strings.h"
#include "tests/app/shell_script.h"
#include "tests/support/environment.h"
#include "tests/support/session.h"
#include "widgets/screen_defaults.h"

namespace {

using app_script::Padded;

using app_script::RunsToTheEnd;
using testing_support::CtrlPgDn;
using testing_support::CtrlPgUp;
using testing_support::Down;
using testing_support::Enter;
using testing_support::Esc;
using testing_support::F2;
using testing_support::PgDn;
using testing_support::PrinterTarget;
using testing_support::Session;
using testing_support::Space;

constexpr char kDash = '\xC4';

// Three lines of placeholders, one unknown ("<NAM>"), then enough lines for
// a second page.
std::string LongLetter() {
  std::string letter = "Dear <FIRSTNAME>,\r\n<NOTE2>\r\n<NAM> <ZIP>|\r\n";
  for (int i = 1; i <= 70; ++i) letter += "Line " + std::to_string(i) + "\r\n";
  return letter + "\x1A";
}

struct Desk {
  AppState app;
  ScreenContext ctx;
};

// In the file: Smith John (no second note), Adams Mary, Cole Cy (no second
// note). By name: Adams, Cole, Smith. Letter 1 is short, letter 2 long.
Desk PreviewDesk(Session& s) {
  Desk d;
  InitScreenAndMouse(d.ctx);
  SetField(d.app.sender.note1, "sender note");
  s.writeFile("recip.dat", app_script::PersonBytes({"Smith John", "", "Springfield", "IL", "62701", "", "", ""}) +
                               app_script::PersonBytes({"Adams Mary", "", "Springfield", "IL", "12345-6789", "", "", "second note"}) +
                               app_script::PersonBytes({"Cole Cy", "", "Shelby", "OH", "44875", "", "", ""}));
  s.writeFile("recip.idx", Padded("Smith John", 30) + Padded("Adams Mary", 30) + Padded("Cole Cy", 30));
  s.writeFile("letter.idx", Padded("Invitation", 50) + Padded("1.frm", 12) + Padded("Reminder", 50) +
                                Padded("2.frm", 12));
  s.writeFile("1.frm", "Short <NAME>\r\n\x1A");
  s.writeFile("2.frm", LongLetter());
  d.app.recipientCount = 3;
  d.app.letterCount = 2;
  return d;
}

// What the preview should show for one printed letter, from the printer's
// bytes: each CR LF ends a line, a page mark before every 66 lines after
// the first 66, every row 80 wide.
std::vector<std::string> ExpectedRows(const std::string& printed) {
  std::vector<std::string> rows;
  std::size_t start = 0;
  for (int line = 0; start < printed.size(); ++line) {
    const std::size_t end = printed.find("\r\n", start);
    if (line > 0 && line % 66 == 0) {
      std::string mark(80, kDash);
      const std::string label = " page " + std::to_string(line / 66 + 1) + " ";
      mark.replace(4, label.size(), label);
      rows.push_back(mark);
    }
    rows.push_back(Padded(printed.substr(start, end - start), 80));
    start = end + 2;
  }
  return rows;
}

// The printed file cut into letters of `lines` lines each.
std::vector<std::string> Letters(const std::string& printed, int lines) {
  std::vector<std::string> letters;
  std::size_t start = 0;
  while (start < printed.size()) {
    std::size_t end = start;
    for (int k = 0; k < lines; ++k) end = printed.find("\r\n", end) + 2;
    letters.push_back(printed.substr(start, end - start));
    start = end;
  }
  return letters;
}

// Reads the text rows shown now, and pages down through the whole preview,
// recording each screen of rows 2..24.
struct Capture {
  std::vector<std::vector<std::string>> screens;
  void pageThrough(Session& s, int pages) {
    for (int k = 0; k < pages; ++k) {
      s.then([this, &s] {
        std::vector<std::string> rows;
        for (int row = 2; row <= 24; ++row) rows.push_back(s.rowText(row));
        screens.push_back(rows);
      });
      s.key(PgDn);
    }
  }
};

// The screens PgDn should give over `expected`: 23 rows from 0, 22, 44, ...
// (a page is a row less than the screen, for terminals of 24 rows), the last
// one with the last row on row 23 and row 24 blank.
void ExpectScreens(const std::vector<std::vector<std::string>>& screens, const std::vector<std::string>& expected) {
  const int size = static_cast<int>(expected.size());
  const int last = std::max(0, size - 22);
  for (std::size_t k = 0; k < screens.size(); ++k) {
    const int top = std::min(static_cast<int>(k) * 22, last);
    for (int r = 0; r < 23; ++r) {
      const int at = top + r;
      EXPECT_EQ(screens[k][static_cast<std::size_t>(r)],
                at < size ? expected[static_cast<std::size_t>(at)] : std::string(80, ' '))
          << "screen " << k << ", row " << r + 2;
    }
  }
}

bool TitleShows(const Session& s, const std::string& title) { return s.rowText(1).find(title) != std::string::npos; }

}  // namespace

// Adams and Cole tagged; F2 on the long letter shows Adams's letter, then
// Cole's; the same tags then print, and the file holds what was shown.
TEST(Preview, ShowsWhatThePrintRunPrintsByteForByte) {
  Session s;
  Desk d = PreviewDesk(s);
  PrinterTarget target("file:" + (s.dir() / "printed").string());
  Capture adams, cole;
  s.key(Space).key(Down).key(Space).key(Enter);  // Adams, Cole
  s.key(Down).key(F2);                           // the long letter
  s.then([&] { EXPECT_TRUE(TitleShows(s, std::string("Preview: Adams Mary ") + kDash + " 1 of 2")); });
  adams.pageThrough(s, 7);
  s.key(CtrlPgDn).then([&] { EXPECT_TRUE(TitleShows(s, std::string("Preview: Cole Cy ") + kDash + " 2 of 2")); });
  cole.pageThrough(s, 7);
  s.key(Esc).key(Enter);
  ASSERT_TRUE(RunsToTheEnd(s, [&] { PrintLetters(d.app, d.ctx); }));
  const std::vector<std::string> letters = Letters(s.readFile("printed"), 132);
  ASSERT_EQ(letters.size(), 2u);
  EXPECT_NE(letters[0].find("Dear Mary,"), std::string::npos);
  EXPECT_NE(letters[1].find("Dear Cy,"), std::string::npos);
  ASSERT_EQ(adams.screens.size(), 7u);
  ASSERT_EQ(cole.screens.size(), 7u);
  ExpectScreens(adams.screens, ExpectedRows(letters[0]));
  ExpectScreens(cole.screens, ExpectedRows(letters[1]));
}

TEST(Preview, StepsThroughTheTaggedRecipientsInListOrder) {
  Session s;
  Desk d = PreviewDesk(s);
  auto title = [&](const char* name, int k) {
    s.then([&s, name, k] {
      EXPECT_TRUE(TitleShows(s, std::string("Preview: ") + name + " " + kDash + " " + std::to_string(k) + " of 3"))
          << s.rowText(1);
    });
  };
  Array<int16_t> tagged{2, 3, 1};  // Adams, Cole, Smith
  title("Adams Mary", 1);
  s.key(CtrlPgUp);  // nothing before the first
  title("Adams Mary", 1);
  s.type("n");
  title("Cole Cy", 2);
  s.key(CtrlPgDn);
  title("Smith John", 3);
  s.type("N");  // nothing after the last
  title("Smith John", 3);
  s.type("p");
  title("Cole Cy", 2);
  s.key(CtrlPgUp);
  title("Adams Mary", 1);
  s.then([&] { EXPECT_EQ(s.text(2, 1, 17), "Short Adams Mary "); });
  s.key(Esc);
  ASSERT_TRUE(RunsToTheEnd(s, [&] { PreviewLetter(d.app, d.ctx, tagged, 1); }));
}

TEST(Preview, Row25ListsTheCheckFindingsForTheRecipientShown) {
  Session s;
  Desk d = PreviewDesk(s);
  Array<int16_t> tagged{2, 3};  // Adams (a second note), Cole (none)
  s.then([&] { EXPECT_EQ(s.rowText(25), Padded(" Check: not replaced: <NAM>", 80)); });
  s.type("n").then([&] {
    EXPECT_EQ(s.rowText(25), Padded(" Check: not replaced: <NAM>; line dropped: 2 (<NOTE2> empty)", 80));
  });
  s.key(Esc);
  ASSERT_TRUE(RunsToTheEnd(s, [&] { PreviewLetter(d.app, d.ctx, tagged, 2); }));
}

// ESC (or a right click, which must not also cancel the list) goes back to
// the letter list with the same letter highlighted; Enter then prints it.
TEST(Preview, EscOrARightClickReturnsToTheListWithTheHighlightKept) {
  for (bool rightClick : {false, true}) {
    Session s;
    Desk d = PreviewDesk(s);
    PrinterTarget target("file:" + (s.dir() / "printed").string());
    std::string list;
    s.key(Space).key(Enter).key(Down).then([&] { list = app_script::ScreenOf(s); });
    s.key(F2).then([&] { EXPECT_TRUE(TitleShows(s, "Preview: Adams Mary")); });
    if (rightClick)
      s.mouseDown(12, 40, 2).wait(100).mouseUp(2);
    else
      s.key(Esc);
    s.then([&] { EXPECT_EQ(app_script::ScreenOf(s), list) << (rightClick ? "right click" : "ESC"); });
    s.key(Enter);
    ASSERT_TRUE(RunsToTheEnd(s, [&] { PrintLetters(d.app, d.ctx); }));
    EXPECT_NE(s.readFile("printed").find("Dear Mary,"), std::string::npos) << (rightClick ? "right click" : "ESC");
  }
}

TEST(Preview, WithNobodyTaggedShowsTheLetterAndSaysSo) {
  Session s;
  Desk d = PreviewDesk(s);
  Array<int16_t> tagged{0};
  s.then([&] {
    EXPECT_TRUE(TitleShows(s, "Preview: no recipient tagged"));
    EXPECT_EQ(s.text(2, 1, 10), "Short     ");
  });
  s.key(Esc);
  ASSERT_TRUE(RunsToTheEnd(s, [&] { PreviewLetter(d.app, d.ctx, tagged, 1); }));
}

TEST(PreviewRows, MarksEveryPageBoundary) {
  const std::string printed = PrintedPages(std::vector<std::string>(70, "x"));  // two pages
  const std::vector<PreviewRow> rows = PreviewRows(printed);
  ASSERT_EQ(rows.size(), 133u);
  EXPECT_EQ(rows[65].page, 0);
  EXPECT_EQ(rows[66].page, 2);
  EXPECT_EQ(rows[67].text, "x");
  EXPECT_EQ(rows[0].text, "x");
  EXPECT_EQ(rows[132].text, "");
}

TEST(LetterCheck, FindsUnknownPlaceholdersAndTheLinesTheMergeDrops) {
  Session s;  // the string services report through the PC's error word
  PersonRecord recipient = PersonFromBytes(app_script::PersonBytes({"Smith John", "1 Main St", "", "", "", "", "", ""}));
  PersonRecord sender = PersonFromBytes(app_script::PersonBytes({"Me", "", "", "", "", "", "", ""}));
  struct Case {
    std::vector<std::string> lines;
    std::string findings;
  };
  const Case cases[] = {
      {{"Dear <NAME>,", "<STREET>"}, "nothing to report"},
      {{"<NAM> and <NAM>", "<NOTE3> <X1>"}, "not replaced: <NAM> <NOTE3> <X1>"},
      {{"<name> <Nam> < NAME> <> <1A>"}, "nothing to report"},  // not placeholders in capitals
      {{"<<NAME>>"}, "nothing to report"},
      {{"Hi", "<NOTE2>", "<DATE>", "  <CITY> <PHONE>  "}, "lines dropped: 2 (<NOTE2> empty), 4 (<CITY> <PHONE> empty)"},
      {{"x <NOTE2>", "<note2>"}, "nothing to report"},  // text remains; small letters are not searched for
      {{"<NOTE1> <DATE>"}, "nothing to report"},        // the date keeps the line
      {{"<NOTE1> <NAM>"}, "not replaced: <NAM>"},
      {{"<NOTE1>", "<ZZZ>"}, "not replaced: <ZZZ>; line dropped: 1 (<NOTE1> empty)"},
      // Conditions: the lines they leave empty, and what is wrong with them, by line.
      {{"<IF STREET>at <STREET><ELSE>here<ENDIF>"}, "nothing to report"},
      {{"<IF NOTE1>P.S. <NOTE1><ENDIF>", "x"}, "line dropped: 1 (<NOTE1> empty)"},
      {{"<IF NOTE1>a", "<ELSE>b<ELSE>"},
       "line 1: <IF ...> without <ENDIF>; line 2: a second <ELSE> for one <IF ...>"},
      {{"<IF FOO>x<ENDIF>", "<ENDIF> <NAM>"},
       "line 1: unknown name in <IF FOO>; line 2: <ENDIF> without <IF ...>; not replaced: <NAM>"},
      {{"<IF NAME>", "<IF CITY>x<ENDIF>", "<ENDIF>"}, "line 2: <IF ...> inside another <IF ...>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindingsText(CheckLetter(c.lines, recipient, sender, "12-21-2026")), c.findings) << c.lines[0];
  }
}

TEST(Preview, AMissingLetterFileIsReportedAndTheListGoesOn) {
  Session s;
  Desk d = PreviewDesk(s);
  std::filesystem::remove(s.dir() / "2.frm");
  PrinterTarget target("file:" + (s.dir() / "printed").string());
  std::string list;
  s.key(Space).key(Enter).key(Down).then([&] { list = app_script::ScreenOf(s); });
  s.key(F2).then([&] {
    bool named = false;
    for (int row = 1; row <= 25; ++row) named = named || s.rowText(row).find("2.frm") != std::string::npos;
    EXPECT_TRUE(named) << "the error box names the file";
  });
  s.key(Enter).then([&] { EXPECT_EQ(app_script::ScreenOf(s), list); });
  s.key(testing_support::Up).key(Enter);  // the other letter prints
  ASSERT_TRUE(RunsToTheEnd(s, [&] { PrintLetters(d.app, d.ctx); }));
  EXPECT_EQ(s.readFile("printed").substr(0, 18), "Short Adams Mary\r\n");
}

// On a terminal of 24 rows, row 24 is not shown: PgDn and PgUp alone still
// bring every line of the letter onto rows 2-23, the last one included.
TEST(Preview, EveryLineComesOntoTheRowsA24RowTerminalShows) {
  Session s;
  Desk d = PreviewDesk(s);
  Array<int16_t> tagged{2};
  std::set<std::string> down, up;  // what rows 2-23 showed on the way down, and on the way back up
  const auto look = [&s](std::set<std::string>& seen) {
    for (int row = 2; row <= 23; ++row) seen.insert(Trim(s.rowText(row)));
  };
  for (int k = 0; k < 7; ++k) s.then([&] { look(down); }).key(PgDn);
  for (int k = 0; k < 7; ++k) s.then([&] { look(up); }).key(testing_support::PgUp);
  s.key(Esc);
  ASSERT_TRUE(RunsToTheEnd(s, [&] { PreviewLetter(d.app, d.ctx, tagged, 2); }));
  for (int i = 1; i <= 70; ++i) {
    EXPECT_TRUE(down.count("Line " + std::to_string(i))) << "PgDn never showed Line " << i;
    EXPECT_TRUE(up.count("Line " + std::to_string(i))) << "PgUp never showed Line " << i;
  }
}

// A check line longer than the row scrolls sideways with Right and Left.
TEST(Preview, ALongCheckLineScrollsSideways) {
  Session s;
  Desk d = PreviewDesk(s);
  std::string letter;
  for (int i = 1; i <= 12; ++i) letter += "<NAM" + std::to_string(i) + "> ";
  s.writeFile("1.frm", letter + "<NAMEND>\r\n\x1A");
  Array<int16_t> tagged{2};
  std::string first;
  s.then([&] {
    first = s.rowText(25);
    EXPECT_EQ(first.find("<NAMEND>"), std::string::npos);  // beyond the row
  });
  for (int k = 0; k < 12; ++k) s.key(testing_support::Right);
  s.then([&] { EXPECT_NE(s.rowText(25).find("<NAMEND>"), std::string::npos) << s.rowText(25); });
  for (int k = 0; k < 12; ++k) s.key(testing_support::Left);
  s.then([&] { EXPECT_EQ(s.rowText(25), first); }).key(Esc);
  ASSERT_TRUE(RunsToTheEnd(s, [&] { PreviewLetter(d.app, d.ctx, tagged, 1); }));
}
