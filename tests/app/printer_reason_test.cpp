// The print run and its printer: why a printer is not ready is on row 25
// while the not-ready message shows, for every kind of target, and a letter
// to Müller reaches a real scheduler as UTF-8.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "app/commands/merge_command.h"
#include "app/screens/merge_print.h"
#include "services/printer_status.h"
#include "tests/app/shell_script.h"
#include "tests/support/environment.h"
#include "tests/support/private_cupsd.h"
#include "tests/support/session.h"
#include "widgets/screen_defaults.h"

namespace {

namespace fs = std::filesystem;
using app_script::Padded;
using app_script::RunsToTheEnd;
using testing_support::Enter;
using testing_support::PrinterTarget;
using testing_support::PrivateCupsd;
using testing_support::Session;

struct Desk {
  AppState app;
  ScreenContext ctx;
};

// One recipient, Müller Jürgen, and a letter of one line addressed to him.
Desk OneLetterDesk(Session& s) {
  Desk d;
  InitScreenAndMouse(d.ctx);
  d.ctx.EditAttr = d.ctx.FrameAttr;
  // 0x81 is ü in code page 437. The name is stored last name first, and recip.idx repeats it for
  // the same record, so both files must change together.
  s.writeFile("recip.dat", app_script::PersonBytes({"M\x81ller J\x81rgen", "", "", "", "", "", "", ""}));
  s.writeFile("recip.idx", Padded("M\x81ller J\x81rgen", 30));
  s.writeFile("letter.idx", Padded("Hello", 50) + Padded("1.frm", 12));
  // The stored Ctrl-Z ends the text and is not printed: the page expected from the scheduler below
  // has none.
  s.writeFile("1.frm", "Dear <FIRSTNAME><LASTNAME>\r\n\x1A");
  d.app.recipientCount = 1;
  d.app.letterCount = 1;
  return d;
}

std::string TrimmedRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Runs the print run for the one recipient and gives row 25 as it was while
// the not-ready message showed.
std::string ReasonOnRow25(Session& s, Desk& d) {
  // Stays empty unless the script sees the message, so a run that did not stop there is told apart
  // from a blank row 25.
  std::optional<std::string> row;
  const std::string before = s.rowText(25);
  // The look at the screen is queued ahead of Enter: the row is read while the message waits, and
  // the key then dismisses it. The other way round the row would already be restored.
  s.then([&] {
     if (s.text(12, 30, 24) == "   PRINTER NOT READY ...") row = TrimmedRight(s.rowText(25));
   }).key(Enter);
  Array<int16_t> tagged{1};
  EXPECT_TRUE(RunsToTheEnd(s, [&] { PrintTagged(d.app, d.ctx, tagged, 1); }));
  EXPECT_EQ(s.rowText(25), before) << "row 25 is given back";
  return row.value_or("(the not-ready message did not show)");
}

TEST(PrinterNotReadyReason, IsOnRow25ForEachKindOfTarget) {
  Session s;
  const std::string dir = s.dir().string();
  fs::create_directory(s.dir() / "folder");
  struct Case {
    std::string printer;
    std::string reason;
  } cases[] = {
      {"file:" + dir + "/nf/p", "cannot write " + dir + "/nf/p: No such file or directory"},
      {"file:" + dir + "/folder", "cannot write " + dir + "/folder: Is a directory"},
      {"device:" + dir + "/lp0", "cannot open " + dir + "/lp0: No such file or directory"},
      {"pdf:" + dir + "/nf/run.pdf", "cannot write " + dir + "/nf: No such file or directory"},
      {"pdf:" + dir + "/folder", "cannot write " + dir + "/folder: Is a directory"},
      {"lpt", "PENWRIGHT_PRINTER=lpt names no printer (use cups, cups:NAME, device:PATH, file:PATH or pdf:PATH)"},
  };
  for (const Case& c : cases) {
    Desk d = OneLetterDesk(s);
    const PrinterTarget printer(c.printer);
    const std::string shown = ReasonOnRow25(s, d);
    if (c.reason.size() <= 80) {
      EXPECT_EQ(shown, c.reason) << c.printer;
    } else {  // too long for the row: its end, which says what went wrong, is kept
      EXPECT_EQ(shown.size(), 80u) << shown;
      EXPECT_TRUE(c.reason.ends_with(shown.substr(3)) && shown.starts_with("...")) << shown;
    }
  }
}

// The status once it is `expected` (the scheduler takes a moment to hear
// from its backend).
bool StatusBecomes(int expected) {
  // At most 200 looks 50 ms apart, about 10 seconds; it returns at the first match, and false when
  // the time is up.
  for (int i = 0; i < 200; ++i) {
    if (PrinterStatus(1) == expected) return true;
    ::usleep(50 * 1000);
  }
  return false;
}

TEST(PrinterNotReadyReason, IsOnRow25ForEachStateOfACupsQueue) {
  PrivateCupsd cups;
  if (!cups.ok()) GTEST_SKIP() << cups.why();
  struct Case {
    const char* name;
    std::function<bool()> arrange;
    int status;  // the printer's status byte once the queue is arranged
    const char* reason;
  } cases[] = {
      {.name = "no queue", .arrange = [] { return true; }, .status = 2, .reason = "no such queue \"q\" (CUPS has no queues)"},
      {.name = "stopped", .arrange = [&] { return cups.addCaptureQueue("q") && cups.command("cupsdisable q"); },
       .status = 0x08, .reason = "queue stopped"},
      {.name = "rejecting", .arrange = [&] { return cups.addCaptureQueue("q") && cups.command("cupsreject q"); },
       .status = 0x00, .reason = "queue rejects jobs"},
      {.name = "paper out",
       .arrange = [&] { return cups.addCaptureQueue("q", "media-empty-error", 0, 30) && cups.command("printf 'x\\r\\n' | lp -d q"); },
       .status = 0x30, .reason = "paper out"},
      {.name = "off line",
       .arrange = [&] { return cups.addCaptureQueue("q", "offline-report", 0, 30) && cups.command("printf 'x\\r\\n' | lp -d q"); },
       .status = 0x00, .reason = "printer off line"},
      {.name = "no answer", .arrange = [&] { cups.stop(); return true; },
       .status = 2, .reason = "CUPS does not answer"},
  };
  const PrinterTarget printer("cups:q");
  for (const Case& c : cases) {
    ASSERT_TRUE(c.arrange()) << c.name;
    ASSERT_TRUE(StatusBecomes(c.status)) << c.name;
    Session s;
    Desk d = OneLetterDesk(s);
    EXPECT_EQ(ReasonOnRow25(s, d), c.reason) << c.name;
  }
}

TEST(PrintRunThroughCups, ALetterToMuellerArrivesInUtf8) {
  PrivateCupsd cups;
  if (!cups.ok()) GTEST_SKIP() << cups.why();
  ASSERT_TRUE(cups.addCaptureQueue("letters"));
  {
    Session s;
    Desk d = OneLetterDesk(s);
    const PrinterTarget printer("cups:letters");
    Array<int16_t> tagged{1};
    EXPECT_TRUE(RunsToTheEnd(s, [&] { PrintTagged(d.app, d.ctx, tagged, 1); }));
  }
  std::string bytes;
  ASSERT_TRUE(cups.waitForJob("letters", 1, bytes));
  std::string page = "Dear Jürgen Müller\r\n";
  for (int i = 1; i < 66; ++i) page += "\r\n";
  EXPECT_EQ(bytes, page);
}

}  // namespace

namespace {

// The page count as pdfinfo prints it, or -1 when the program cannot be run or prints no such
// line, a value no expected count equals.
int PdfPages(const fs::path& pdf) {
  std::string info;
  if (FILE* p = ::popen(("pdfinfo '" + pdf.string() + "' 2>/dev/null").c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) info.append(buffer, n);
    ::pclose(p);
  }
  int pages = -1;
  if (const std::size_t at = info.find("Pages:"); at != std::string::npos) std::sscanf(info.c_str() + at, "Pages: %d", &pages);
  return pages;
}

// The command line's print is one run too: to a pdf: target it makes one
// PDF of all letters, and a printer that is not ready is explained on stderr.
TEST(PrintCommandRun, MakesOnePdfAndSaysWhyThePrinterIsNotReady) {
  Session s;
  OneLetterDesk(s);
  s.writeFile("recip.dat", s.readFile("recip.dat") + app_script::PersonBytes({"Adams Mary", "", "", "", "", "", "", ""}));
  s.writeFile("recip.idx", s.readFile("recip.idx") + Padded("Adams Mary", 30));
  MergeOptions options;
  options.letter = "1";
  options.all = true;
  {
    const PrinterTarget printer("pdf:" + (s.dir() / "nf" / "run.pdf").string());
    std::ostringstream out, err;
    EXPECT_NE(PrintCommand(options, "12-21-2026", out, err), 0);
    EXPECT_NE(err.str().find("printer not ready: cannot write " + (s.dir() / "nf").string() + ": No such file or directory"),
              std::string::npos)
        << err.str();
  }
  ASSERT_EQ(std::system("command -v pdfinfo >/dev/null 2>&1"), 0) << "poppler-utils is not installed";
  const PrinterTarget printer("pdf:" + (s.dir() / "run.pdf").string());
  std::ostringstream out, err;
  ASSERT_EQ(PrintCommand(options, "12-21-2026", out, err), 0) << err.str();
  EXPECT_EQ(PdfPages(s.dir() / "run.pdf"), 2);
}

}  // namespace
