// Stopping a print run: ESC or a right click while letters go out, while the
// printer is not ready, or while a printer takes no data; only the letters
// before the stop are printed and a notice counts them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/screens/merge_print.h"
#include "tests/app/shell_script.h"
#include "tests/support/environment.h"
#include "tests/support/session.h"
#include "widgets/screen_defaults.h"

namespace {

using app_script::Padded;
using app_script::RunsToTheEnd;
using testing_support::Enter;
using testing_support::Esc;
using testing_support::PrinterTarget;
using testing_support::ScreenShows;
using testing_support::Session;

const std::vector<std::string> kNames = {"Adams Amy", "Baker Bob", "Clark Cy", "Dunn Di", "Evans Eve"};

struct Desk {
  AppState app;
  ScreenContext ctx;
};

// The five recipients above (in this record order) and one letter.
Desk StopDesk(Session& s, const std::string& letter) {
  Desk d;
  InitScreenAndMouse(d.ctx);
  d.ctx.EditAttr = d.ctx.FrameAttr;
  app_script::StoreRecipients(s, kNames);
  s.writeFile("letter.idx", Padded("Invitation", 50) + Padded("1.frm", 12));
  s.writeFile("1.frm", letter);
  d.app.recipientCount = static_cast<int16_t>(kNames.size());
  d.app.letterCount = 1;
  return d;
}

// What the printer gets for "Dear <NAME>," for the first `count` recipients:
// the line and 65 empty rows each.
std::string Pages(std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    std::string page = "Dear " + kNames[i] + ",\r\n";
    for (int row = 1; row < 66; ++row) page += "\r\n";
    out += page;
  }
  return out;
}

const Array<int16_t> kAllFive{1, 2, 3, 4, 5};

// ESC typed while the third letter goes out: that letter is finished, the
// last two are never sent.
TEST(PrintStop, EscWhilePrintingStopsAfterTheLetterInHand) {
  Session s;
  Desk d = StopDesk(s, "Dear <NAME>,\r\n\x1A");
  s.writeFile("printer", "");  // a device that reports no status: ready, written as it comes
  PrinterTarget target("device:" + (s.dir() / "printer").string());
  bool typed = false;
  s.script().onPresent([&](const platform::Pc& pc) {
    // The screen is shown before each letter goes to the device.
    if (!typed && s.readFile("printer") == Pages(2)) {
      typed = true;
      const_cast<platform::Pc&>(pc).keyboard.type({platform::scan::Esc, platform::ch::Esc});
    }
  });
  bool noticed = false;
  s.then([&] { noticed = ScreenShows(s, "3 of 5 letters printed; 2 not printed"); }).key(Enter);
  ASSERT_TRUE(RunsToTheEnd(s, [&] { PrintTagged(d.app, d.ctx, kAllFive, 1); }));
  EXPECT_TRUE(noticed);
  EXPECT_EQ(s.readFile("printer"), Pages(3));
  EXPECT_FALSE(ScreenShows(s, "not printed"));  // the notice is gone
}

// While "PRINTER NOT READY ..." shows, ESC or a right click ends the wait
// and the run at once; any other key only skips the one letter.
TEST(PrintStop, EscOrRightClickWhileNotReadyStopsTheRun) {
  struct Case {
    const char* what;
    std::function<void(Session&)> stop;
  };
  const std::vector<Case> cases = {
      {.what = "ESC", .stop = [](Session& s) { s.key(Esc); }},
      {.what = "right click", .stop = [](Session& s) { s.click(5, 5, 2); }},
  };
  for (const Case& c : cases) {
    Session s;
    Desk d = StopDesk(s, "Dear <NAME>,\r\n\x1A");
    PrinterTarget target("file:" + (s.dir() / "no such folder" / "printed").string());
    int messages = 0;
    const auto counts = [&] { messages += ScreenShows(s, "PRINTER NOT READY ...") ? 1 : 0; };
    s.then(counts).type("x");  // skips the first letter only
    s.then(counts).wait(1000);
    c.stop(s);
    bool noticed = false;
    s.then([&] { noticed = ScreenShows(s, "0 of 5 letters printed; 5 not printed"); }).key(Enter);
    const int64_t start = s.pc().monotonicMs();
    ASSERT_TRUE(RunsToTheEnd(s, [&] { PrintTagged(d.app, d.ctx, kAllFive, 1); })) << c.what;
    EXPECT_EQ(messages, 2) << c.what;
    EXPECT_EQ(s.pc().monotonicMs() - start, 1000) << c.what;
    EXPECT_TRUE(noticed) << c.what;
  }
}

// A FIFO whose reader never reads: the first letter fits in the pipe, the
// second stalls; after a few seconds the not-ready message and its reason
// show, and ESC stops the run instead of waiting for ever.
TEST(PrintStop, APrinterThatTakesNoDataShowsNotReadyAndEscStops) {
  Session s;
  std::string letter = "Dear <NAME>,\r\n";
  while (letter.size() < 40 * 1024) letter += std::string(70, 'w') + "\r\n";
  Desk d = StopDesk(s, letter + "\x1A");
  const std::string fifo = (s.dir() / "stuck").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // holds it open, never reads
  ASSERT_GE(reader, 0);
  PrinterTarget target("file:" + fifo);
  bool quietAtFirst = false, notReady = false, reason = false, noticed = false;
  s.wait(2900).then([&] { quietAtFirst = !ScreenShows(s, "PRINTER NOT READY ..."); });
  s.wait(100).then([&] {
    notReady = ScreenShows(s, "   PRINTER NOT READY ...");
    reason = s.rowText(25).find("takes no data") != std::string::npos;
  });
  s.key(Esc);
  s.then([&] { noticed = ScreenShows(s, "1 of 3 letters printed; 2 not printed"); }).key(Enter);
  ASSERT_TRUE(RunsToTheEnd(s, [&] { PrintTagged(d.app, d.ctx, Array<int16_t>{1, 2, 3}, 1); }));
  ::close(reader);
  EXPECT_TRUE(quietAtFirst);
  EXPECT_TRUE(notReady);
  EXPECT_TRUE(reason) << s.rowText(25);
  EXPECT_TRUE(noticed);
}

}  // namespace
