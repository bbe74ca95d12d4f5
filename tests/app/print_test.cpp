// Print runs end to end: tagging, picking the letter, the merged bytes on a
// file target, the not-ready message, failed writes, and one run through a
// real CUPS scheduler.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/merge/merge.h"
#include "app/screens/merge_print.h"
#include "tests/app/shell_script.h"
#include "tests/support/environment.h"
#include "tests/support/session.h"
#include "widgets/screen_defaults.h"

namespace {

using app_script::Padded;
using app_script::RunsToTheEnd;

using testing_support::Down;
using testing_support::Enter;
using testing_support::Esc;
using testing_support::ScreenShows;
using testing_support::PrinterTarget;
using testing_support::Session;
using testing_support::Space;

// The blank fields are set explicitly because PrintDesk writes the record's raw bytes to
// recip.dat, where a field left unset would carry whatever the memory held.
PersonRecord Person(const std::string& name, const std::string& zip, const std::string& note2) {
  PersonRecord r;
  SetField(r.street, "");
  SetField(r.phone, "");
  SetField(r.note1, "");
  SetField(r.name, name);
  SetField(r.city, "Springfield");
  SetField(r.state, "IL");
  SetField(r.zip, zip);
  SetField(r.note2, note2);
  return r;
}

struct Desk {
  AppState app;
  ScreenContext ctx;
};

// Two recipients (Smith first in the file, Adams first by name), one letter.
Desk PrintDesk(Session& s, const std::string& letter) {
  Desk d;
  InitScreenAndMouse(d.ctx);
  d.ctx.EditAttr = d.ctx.FrameAttr;
  SetField(d.app.sender.name, "Brown Anne");
  // The blanks around the note are there to be trimmed: the expected pages hold "sender note" with
  // a single blank before the zip code.
  SetField(d.app.sender.note1, "  sender note ");
  // Smith's second note is empty and Adams's is not, so one letter text covers both a <NOTE2> line
  // that is dropped and one that is kept.
  const PersonRecord smith = Person("Smith John", "62701", "");
  const PersonRecord adams = Person("Adams Mary", "12345-6789", "second note");
  // Records lie back to back, and their order gives the numbers the tests tag: 1 is Smith, 2 is
  // Adams. recip.idx below must list the names in this same order.
  s.writeFile("recip.dat", std::string(reinterpret_cast<const char*>(&smith), sizeof smith) +
                               std::string(reinterpret_cast<const char*>(&adams), sizeof adams));
  s.writeFile("recip.idx", FieldText(smith.name) + FieldText(adams.name));
  s.writeFile("letter.idx", Padded("Invitation", 50) + Padded("1.frm", 12));
  s.writeFile("1.frm", letter);
  // The counts must agree with the files just written: two records and one index entry.
  d.app.recipientCount = 2;
  d.app.letterCount = 1;
  return d;
}

// The bar right after <ZIP> exposes any padding left in the field: "62701" must print as "62701|"
// although the same field also holds "12345-6789". The \x1A ends the text and is not among the
// expected lines.
const char kLetter[] = "Dear <FIRSTNAME>,\r\n<NOTE2>\r\n<MYNOTE1> <ZIP>|\r\n\r\n\x1A";

// The page layout comes from PrintedPages, so a change there moves the expectation too; these
// tests pin the lines of a letter, not how its page is filled up.
std::string Page(const std::vector<std::string>& lines) { return PrintedPages(lines); }

}  // namespace

// The keys are queued first and consumed once PrintLetters runs. Adams is record 2 but must print
// first, which tells name order from file order.
TEST(PrintRun, TaggedRecipientsGetOneMergedCopyEachInNameOrder) {
  Session s;
  Desk d = PrintDesk(s, kLetter);
  const std::string out = (s.dir() / "printed").string();
  PrinterTarget target("file:" + out);
  s.key(Space).key(Down).key(Space).key(Enter);  // tag both
  s.key(Enter);                                  // the only letter
  ASSERT_TRUE(RunsToTheEnd(s, [&] { PrintLetters(d.app, d.ctx); }));
  EXPECT_EQ(s.readFile("printed"), Page({"Dear Mary,", "second note", "sender note 12345-6789|", ""}) +
                                       Page({"Dear John,", "sender note 62701|", ""}));
}

// The message is on the display while the letter is sent (a slow queue or
// device must not leave the pick list frozen on screen), and so is the
// restored screen before the printer is asked whether it is ready.
TEST(PrintRun, TheDisplayShowsWhatWasDrawnBeforeThePrinterIsAskedOrSentTo) {
  Session s;
  Desk d = PrintDesk(s, kLetter);
  PrinterTarget target("file:" + (s.dir() / "printed").string());
  int printingShown = 0;
  // The hook runs during the print run, each time the screen is presented, so it can compare what
  // is on display with what has reached the file at that moment.
  s.script().onPresent([&](const platform::Pc&) {
    if (ScreenShows(s, "PRINTING LETTER(S) ...")) {
      ++printingShown;
      EXPECT_TRUE(!s.fileExists("printed") || s.readFile("printed").empty())
          << "the message came only after the letter was sent";
    }
  });
  // PrintTagged takes record numbers and a letter number directly, so no list has to be worked
  // through with keys.
  Array<int16_t> tagged{1};
  ASSERT_TRUE(RunsToTheEnd(s, [&] { PrintTagged(d.app, d.ctx, tagged, 1); }));
  // Without this count the test would pass even if the message never appeared, since the check in
  // the hook would not run.
  EXPECT_GE(printingShown, 1);
  EXPECT_TRUE(s.fileExists("printed"));
}

// The words of a text (runs of bytes between blanks and line ends).
std::vector<std::string> WordsOf(const std::string& text) {
  // Extraction with >> skips line ends as well as blanks, so neither wrapping nor the empty rows
  // of a page affect the comparison.
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// A paragraph saved as one line, however long, prints every word in order
// on lines of at most 75 characters, placeholders near its end included.
TEST(PrintRun, ALongParagraphPrintsEveryWord) {
  for (std::size_t length : {1500u, 20000u}) {
    std::string paragraph;
    // Stopping 20 short leaves room for the 16 characters added below. For 1500 the loop ends at
    // 1482 with w318, giving 1498 in all; for 20000 the total is 19999.
    for (int i = 1; paragraph.size() < length - 20; ++i) paragraph.append("w").append(std::to_string(i)).append(" ");
    paragraph += "<NAME> <ZIP>end.";
    Session s;
    Desk d = PrintDesk(s, paragraph + "\r\n\x1A");
    PrinterTarget target("file:" + (s.dir() / "printed").string());
    Array<int16_t> tagged{1};
    ASSERT_TRUE(RunsToTheEnd(s, [&] { PrintTagged(d.app, d.ctx, tagged, 1); }));
    const std::string printed = s.readFile("printed");
    const std::string expected = paragraph.substr(0, paragraph.find("<NAME>")) + "Smith John 62701end.";
    EXPECT_EQ(WordsOf(printed), WordsOf(expected)) << length;
    std::size_t start = 0, longest = 0;
    // Each step measures one line without its CR LF, then moves past those two bytes.
    for (std::size_t end; (end = printed.find("\r\n", start)) != std::string::npos; start = end + 2)
      longest = std::max(longest, end - start);
    EXPECT_LE(longest, 75u) << length;
  }
}

TEST(PrintRun, EscInEitherListPrintsNothing) {
  Session s;
  Desk d = PrintDesk(s, kLetter);
  PrinterTarget target("file:" + (s.dir() / "printed").string());
  // The first call takes only this ESC, in the recipient list. The second call tags a recipient,
  // goes on to the letter list and leaves it with the other ESC.
  s.key(Esc);
  s.key(Space).key(Enter).key(Esc);
  ASSERT_TRUE(RunsToTheEnd(s, [&] {
    PrintLetters(d.app, d.ctx);
    PrintLetters(d.app, d.ctx);
  }));
  EXPECT_FALSE(s.fileExists("printed"));
}

TEST(PrintRun, TheDateComesFromTheLocalClock) {
  Session s;
  Desk d = PrintDesk(s, "<DATE>\r\n\x1A");
  PrinterTarget target("file:" + (s.dir() / "printed").string());
  Array<int16_t> tagged{1};
  ASSERT_TRUE(RunsToTheEnd(s, [&] { PrintTagged(d.app, d.ctx, tagged, 1); }));
  // DateText builds the expectation as well, so the clock being used is under test, not the
  // spelling of the date.
  EXPECT_EQ(s.readFile("printed"), Page({DateText(s.pc().localTime())}));
}

TEST(PrintRun, APrinterNotReadyShowsTheMessageFiveSecondsPerRecipient) {
  Session s;
  Desk d = PrintDesk(s, kLetter);
  // The missing folder is what makes the printer not ready.
  PrinterTarget target("file:" + (s.dir() / "no such folder" / "printed").string());
  int shown = 0;
  auto showsMessage = [&] {
    EXPECT_EQ(s.text(12, 30, 24), "   PRINTER NOT READY ...");
    ++shown;
  };
  s.then(showsMessage).wait(4999).then(showsMessage).wait(1);  // still there just before 5 s
  s.then(showsMessage).key(Enter);                             // a key ends the wait at once
  const int64_t start = s.pc().monotonicMs();
  Array<int16_t> tagged{2, 1};
  ASSERT_TRUE(RunsToTheEnd(s, [&] { PrintTagged(d.app, d.ctx, tagged, 1); }));
  EXPECT_EQ(shown, 3);
  // The first recipient waits the full 4999 + 1 ms and the second none, because Enter ends its
  // wait; hence 5000 and not 10000.
  EXPECT_EQ(s.pc().monotonicMs() - start, 5000);
  EXPECT_NE(s.text(12, 30, 24), "   PRINTER NOT READY ...");  // the screen is restored
  EXPECT_FALSE(std::filesystem::exists(s.dir() / "no such folder"));
}

TEST(PrintRun, AFailedWriteIsReportedAndTheRunGoesOn) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this machine";
  Session s;
  Desk d = PrintDesk(s, kLetter);
  // /dev/full can be opened but fails writes with "no space left", so the error arises while
  // sending, not in the readiness check.
  PrinterTarget target("device:/dev/full");
  int reports = 0;
  auto showsReport = [&] {
    EXPECT_TRUE(ScreenShows(s, "lpt1:"));
    ++reports;
  };
  // One report and one Enter per recipient: the second report proves that the run went on after
  // the first failure.
  s.then(showsReport).key(Enter).then(showsReport).key(Enter);
  Array<int16_t> tagged{2, 1};
  ASSERT_TRUE(RunsToTheEnd(s, [&] { PrintTagged(d.app, d.ctx, tagged, 1); }));
  EXPECT_EQ(reports, 2);
}

TEST(PrintRun, AMissingOrUntrustedLetterFileIsReportedOnceAndNothingPrinted) {
  for (const std::string name : {"1.frm", "sub/1.frm"}) {
    Session s;
    Desk d = PrintDesk(s, kLetter);
    // In the second case 1.frm stays in place, so a program that merely dropped the folder from
    // the name would print it and fail here.
    if (name == "1.frm") std::filesystem::remove(s.dir() / "1.frm");
    s.writeFile("letter.idx", Padded("Invitation", 50) + Padded(name, 12));
    std::filesystem::create_directory(s.dir() / "sub");
    s.writeFile("sub/1.frm", kLetter);  // there, but never opened by a name with a separator
    PrinterTarget target("file:" + (s.dir() / "printed").string());
    s.then([&] { EXPECT_TRUE(ScreenShows(s, name)); });
    // One Enter for two tagged recipients: the letter file is reported once for the run, not once
    // per recipient.
    s.key(Enter);
    Array<int16_t> tagged{2, 1};
    ASSERT_TRUE(RunsToTheEnd(s, [&] { PrintTagged(d.app, d.ctx, tagged, 1); }));
    EXPECT_FALSE(s.fileExists("printed")) << name;
  }
}

// The one run through the real print system: a private scheduler with a
// queue whose backend captures the job's bytes.
TEST(PrintRun, PrintsThroughARealCupsScheduler) {
  const std::filesystem::path script =
      std::filesystem::path(__FILE__).parent_path().parent_path() / "printer" / "private_cupsd.sh";
  // The process id keeps test runs going on at the same time out of each other's directory.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("penwright-print-cups-" +
                                                                              std::to_string(::getpid()));
  // The error text goes beside the directory, not into it, because the shell opens that file
  // before the script has had a chance to create the directory.
  const std::string start = "bash '" + script.string() + "' start '" + dir.string() + "' >/dev/null 2>'" +
                            dir.string() + ".why'";
  const int started = std::system(start.c_str());
  if (started != 0) {
    std::string why;
    if (FILE* f = std::fopen((dir.string() + ".why").c_str(), "r")) {
      char buffer[512];
      std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
      why.assign(buffer, n);
      std::fclose(f);
    }
    std::filesystem::remove(dir.string() + ".why");
    // A failed start may still have left something running or on disk, so stop is called here too;
    // the guard below does not exist yet.
    std::system(("bash '" + script.string() + "' stop '" + dir.string() + "' >/dev/null 2>&1").c_str());
    // 77 is the harness's word for "cupsd cannot run on this machine"; anything else is a failure.
    if (WIFEXITED(started) && WEXITSTATUS(started) == 77) GTEST_SKIP() << "cupsd cannot run here: " << why;
    FAIL() << "the private cupsd did not start: " << why;
  }
  std::filesystem::remove(dir.string() + ".why");
  // The destructor stops the scheduler however the test is left, including the early return of a
  // failed ASSERT.
  struct Stop {
    std::string command;
    ~Stop() { std::system(command.c_str()); }
  } stop{"bash '" + script.string() + "' stop '" + dir.string() + "' >/dev/null 2>&1"};
  ASSERT_EQ(std::system(("bash '" + script.string() + "' capture '" + dir.string() + "' letters").c_str()), 0);
  // libcups reads this variable and takes a value starting with a slash as a local socket, so the
  // job goes to the private scheduler and not the machine's own.
  setenv("CUPS_SERVER", (dir / "cups.sock").c_str(), 1);
  {
    Session s;
    Desk d = PrintDesk(s, kLetter);
    PrinterTarget target("cups:letters");
    Array<int16_t> tagged{1};
    ASSERT_TRUE(RunsToTheEnd(s, [&] { PrintTagged(d.app, d.ctx, tagged, 1); }));
  }
  unsetenv("CUPS_SERVER");
  std::string captured;
  // The job is delivered after the print run has returned, so the result is polled for: 200 tries
  // with 50 ms between them, about ten seconds.
  for (int i = 0; i < 200 && captured.empty(); ++i) {
    for (const auto& entry : std::filesystem::directory_iterator(dir / "capture")) {
      const std::string name = entry.path().filename().string();
      // Only names starting with "letters-" count, and a .part file is passed over until it has
      // its final name.
      if (name.rfind("letters-", 0) == 0 && entry.path().extension() != ".part") {
        std::FILE* f = std::fopen(entry.path().c_str(), "rb");
        char buffer[8192];
        std::size_t n = 0;
        while (f && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0) captured.append(buffer, n);
        if (f) std::fclose(f);
      }
    }
    if (captured.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // If nothing arrived in time, captured is still empty and the comparison fails.
  EXPECT_EQ(captured, Page({"Dear John,", "sender note 62701|", ""}));
}
