// Printer targets without a scheduler: the conversion to UTF-8 against the C
// library's own code page 437, the settings, the reasons in words, the file
// target's held-back letters.
#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/merge_print.h"
#include "platform/printers/printer_charset.h"
#include "platform/printers/internal/printer_file.h"
#include "platform/printers/printer_media.h"
#include "platform/printers/printer_port.h"
#include "platform/printers/printer_status_map.h"
#include "services/printer_status.h"
#include "tests/support/environment.h"
#include "tests/support/session.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Session;

using Env = testing_support::ScopedEnv;

// The C library's conversion, an implementation independent of ours.
std::string IconvCp437ToUtf8(const std::string& in) {
  iconv_t cd = ::iconv_open("UTF-8", "CP437");
  // Failure is -1, not null. The sentence returned in its place equals no converted character, so
  // the comparisons fail and show why.
  if (cd == reinterpret_cast<iconv_t>(-1)) return "iconv has no CP437";
  // Four bytes are the most a character takes in UTF-8, so the output cannot run out of room.
  std::string out(in.size() * 4, '\0');
  char* src = const_cast<char*>(in.data());
  std::size_t srcLeft = in.size();
  char* dst = out.data();
  std::size_t dstLeft = out.size();
  ::iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  ::iconv_close(cd);
  // iconv counts dstLeft down, so the difference is what it wrote: one byte 0x81 has room for 4,
  // uses 2 for ü, and is cut to 2.
  out.resize(out.size() - dstLeft);
  return out;
}

std::string Utf8(const std::string& cp437) {
  std::string out;
  platform::AppendCp437AsUtf8(cp437, out);
  return out;
}

TEST(PrinterCharset, EveryCodeBecomesTheCharacterOfTheCodePage) {
  for (int code = 0; code < 256; ++code) {
    // Built with a count, since code 0 would be an empty string if taken as C text.
    const std::string byte(1, static_cast<char>(code));
    EXPECT_EQ(Utf8(byte), IconvCp437ToUtf8(byte)) << "code " << code;
  }
  // In running text, with CR LF, Ctrl-Z and NUL passing unchanged.
  const std::string text("M\x81ller J\x81rgen\r\n\xC9\xCD\xBB\x1A\0\x01\xFF", 22);
  // The input is given as 22 bytes because it holds a NUL, and the expected NUL needs its own
  // length of 2 for the same reason. 0xFF is the no-break space.
  EXPECT_EQ(Utf8(text), "Müller Jürgen\r\n╔═╗\x1A" + std::string("\0\x01", 2) + "\u00A0");
}

TEST(PrinterSettings, CharsetAndMediaValues) {
  struct Case {
    const char* charset;  // PENWRIGHT_PRINTER_CHARSET, nullptr: unset
    const char* media;    // PENWRIGHT_MEDIA, nullptr: unset
    bool fine;            // no problem with the settings
  } cases[] = {
      {.charset = nullptr, .media = nullptr, .fine = true},
      {.charset = "utf-8", .media = "A4", .fine = true},
      {.charset = "CP437", .media = "letter", .fine = true},
      {.charset = "", .media = "", .fine = true},
      {.charset = "latin1", .media = nullptr, .fine = false},
      {.charset = "utf8x", .media = nullptr, .fine = false},
      {.charset = nullptr, .media = "Legal", .fine = false},
  };
  for (const Case& c : cases) {
    const Env charset("PENWRIGHT_PRINTER_CHARSET", c.charset);
    const Env media("PENWRIGHT_MEDIA", c.media);
    const std::string problem = platform::PrinterSettingsProblem();
    EXPECT_EQ(problem.empty(), c.fine) << (c.charset ? c.charset : "-") << " " << (c.media ? c.media : "-") << ": "
                                       << problem;
  }
  for (const char* format : {"text", "PDF", ""}) {
    const Env cupsFormat("PENWRIGHT_CUPS_FORMAT", format);
    EXPECT_EQ(platform::PrinterSettingsProblem(), "") << format;
  }
  {
    const Env cupsFormat("PENWRIGHT_CUPS_FORMAT", "postscript");
    EXPECT_EQ(platform::PrinterSettingsProblem(),
              "PENWRIGHT_CUPS_FORMAT=postscript is not a format for the print system (use text or pdf)");
  }
  const Env charset("PENWRIGHT_PRINTER_CHARSET", "latin1");
  EXPECT_NE(platform::PrinterSettingsProblem().find("PENWRIGHT_PRINTER_CHARSET=latin1"), std::string::npos);
  // A bad value is no printer at all, whatever the target.
  const Env printer("PENWRIGHT_PRINTER", "file:/tmp/never-written");
  EXPECT_EQ(PrinterStatus(1), 2);
  EXPECT_NE(PrinterNotReadyReason().find("latin1"), std::string::npos);
}

// A target that names no kind of printer is refused at start-up, as a bad
// paper size is; a queue or path that merely does not exist is not.
TEST(PrinterSettings, ATargetOfNoKindIsAProblem) {
  const struct {
    const char* value;
    bool fine;
  } cases[] = {
      {.value = nullptr, .fine = true},        {.value = "cups", .fine = true},
      {.value = "cups:offce", .fine = true},   {.value = "file:/no/such/dir/x", .fine = true},
      {.value = "cpus:office", .fine = false}, {.value = "file:", .fine = false},
      {.value = "lpt1", .fine = false},
  };
  for (const auto& c : cases) {
    const Env printer("PENWRIGHT_PRINTER", c.value);
    const std::string problem = platform::PrinterSettingsProblem();
    EXPECT_EQ(problem.empty(), c.fine) << (c.value ? c.value : "-") << ": " << problem;
    if (!c.fine) {
      EXPECT_EQ(problem.rfind(std::string("PENWRIGHT_PRINTER=") + c.value + " names no printer", 0), 0u);
    }
  }
}

TEST(PrinterMedia, LetterWhereThePaperIsLetterHigh) {
  // Heights in millimetres, as the C library's locale gives them: about 279 for Letter, 297 for
  // A4.
  EXPECT_EQ(platform::MediaForPaperHeight(279), platform::Media::Letter);
  EXPECT_EQ(platform::MediaForPaperHeight(297), platform::Media::A4);
  // LC_ALL overrides the other locale variables, and PENWRIGHT_MEDIA is unset, so the machine's
  // own settings do not decide the result.
  const Env all("LC_ALL", "C");
  const Env media("PENWRIGHT_MEDIA", nullptr);
  EXPECT_EQ(platform::ConfiguredMedia(), platform::Media::A4);  // the C locale's paper
}

TEST(PrinterReasons, QueueStatesInPlainWords) {
  using platform::CupsQueueState, platform::kCupsIdle, platform::kCupsProcessing, platform::kCupsStopped;
  // Fields a case leaves out keep their defaults, which mean no: the queue without .accepting
  // rejects jobs. The order of the checks shows in the pairs: a stopped queue with
  // media-empty-error is paper out, not queue stopped, while an idle queue with a jam reason is
  // ready. toner-low-report stops nothing.
  struct Case {
    CupsQueueState queue;
    bool named = true;  // the queue asked for by name, else the default one
    const char* reason;
  } cases[] = {
      {.queue = {}, .reason = "CUPS does not answer"},
      {.queue = {.answered = true, .reasons = {}}, .reason = "no such queue"},
      {.queue = {.answered = true, .reasons = {}}, .named = false, .reason = "CUPS has no default printer"},
      {.queue = {.answered = true, .found = true, .accepting = true, .state = kCupsIdle,
                 .reasons = {"media-jam-error"}},
       .reason = ""},  // an idle queue's old reason
      {.queue = {.answered = true, .found = true, .state = kCupsIdle, .reasons = {}}, .reason = "queue rejects jobs"},
      {.queue = {.answered = true, .found = true, .accepting = true, .state = kCupsStopped, .reasons = {}},
       .reason = "queue stopped"},
      {.queue = {.answered = true, .found = true, .accepting = true, .state = kCupsStopped,
                 .reasons = {"media-empty-error"}},
       .reason = "paper out"},
      {.queue = {.answered = true, .found = true, .accepting = true, .state = kCupsProcessing,
                 .reasons = {"media-needed-error"}},
       .reason = "paper out"},
      {.queue = {.answered = true, .found = true, .accepting = true, .state = kCupsProcessing,
                 .reasons = {"offline-report"}},
       .reason = "printer off line"},
      {.queue = {.answered = true, .found = true, .accepting = true, .state = kCupsProcessing,
                 .reasons = {"media-jam-error"}},
       .reason = "paper jam"},
      {.queue = {.answered = true, .found = true, .accepting = true, .state = kCupsProcessing,
                 .reasons = {"toner-low-report"}},
       .reason = ""},
  };
  for (const Case& c : cases) {
    const std::string reason = platform::CupsNotReadyReason(c.queue, c.named);
    EXPECT_EQ(reason, c.reason);
    // Words and status byte come from two functions that must agree: a reason is given exactly
    // when the byte is not ready. A mismatch would show the not-ready message with an empty row,
    // or hide a cause.
    EXPECT_EQ(reason.empty(), platform::CupsStatusByte(c.queue) == platform::kPrinterReady) << c.reason;
  }
  // 0x10 alone is ready. With 0x20 added it is paper out, with 0x08 added a printer error, and
  // without any of them off line.
  EXPECT_EQ(platform::PortStatusReason(0x30), "paper out");
  EXPECT_EQ(platform::PortStatusReason(0x00), "printer off line");
  EXPECT_EQ(platform::PortStatusReason(0x18), "printer error");
  EXPECT_EQ(platform::PortStatusReason(0x10), "");
}

// The bytes as they are on disk. A file that is not there reads as empty, which lets the run tests
// look before the first batch is written.
std::string Contents(const fs::path& path) {
  std::string bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
    std::fclose(f);
  }
  return bytes;
}

// One letter as one job. The chain stops at the first failure: no job means no write, and after a
// failed write finish is not called. The error text is dropped, so tests that check it ask the
// run.
bool Print(const std::string& letter) {
  std::string error;
  auto job = platform::OpenPrinterJob(error);
  return job && job->write(letter, error) && job->finish(error);
}

// Letters go into the file in batches, and one that the target no longer
// holds back is in the file: only then may a run call it printed.
TEST(FileTarget, ALetterTheTargetNoLongerHoldsIsInTheFile) {
  Session s;
  const std::string path = (s.dir() / "printed").string();
  const Env printer("PENWRIGHT_PRINTER", ("file:" + path).c_str());
  const std::string letter = "Dear M\x81ller,\r\n" + std::string(3000, 'x') + "\r\n";
  std::string expected;
  {
    platform::PrinterRun run;
    int batches = 0;
    for (int i = 0; i < 200; ++i) {
      ASSERT_EQ(PrinterStatus(1), 16);
      ASSERT_TRUE(Print(letter));
      expected += letter;
      const int held = run.target().lettersHeld();
      if (held == 0) ++batches;
      ASSERT_EQ(Contents(path).size(), (i + 1 - held) * letter.size());
      ASSERT_EQ(run.target().lettersLost(), 0);
    }
    EXPECT_GE(batches, 2);
    EXPECT_LE(batches, 10);
    {  // a letter given up half-way is not printed in part
      std::string error;
      auto job = platform::OpenPrinterJob(error);
      ASSERT_TRUE(job && job->write("half a let", error));
    }
    std::string error;
    ASSERT_TRUE(run.finish(error)) << error;
  }
  EXPECT_EQ(Contents(path), expected);  // code page 437, byte for byte
}

// The target is opened at the run's first letter and kept: a file renamed
// away during the run still receives the rest, and a new file at the path
// gets nothing.
TEST(FileTarget, ARunOpensItsTargetOnce) {
  Session s;
  const fs::path path = s.dir() / "printed";
  const Env printer("PENWRIGHT_PRINTER", ("file:" + path.string()).c_str());
  platform::PrinterRun run;
  ASSERT_EQ(PrinterStatus(1), 16);
  ASSERT_TRUE(Print("one\r\n"));
  // Renaming does not disturb a file that is open, and fs::rename throws if there is none, so this
  // also shows that the first letter created it.
  fs::rename(path, s.dir() / "moved");
  // Asking for the status in mid-run must not open or create the path again; the last line would
  // find the new file.
  ASSERT_EQ(PrinterStatus(1), 16);
  ASSERT_TRUE(Print("two\r\n"));
  std::string error;
  ASSERT_TRUE(run.finish(error)) << error;
  EXPECT_EQ(Contents(s.dir() / "moved"), "one\r\ntwo\r\n");
  EXPECT_FALSE(fs::exists(path));
}

TEST(FileTarget, TheOverrideMakesItUtf8) {
  Session s;
  const std::string path = (s.dir() / "printed").string();
  const Env printer("PENWRIGHT_PRINTER", ("file:" + path).c_str());
  const Env charset("PENWRIGHT_PRINTER_CHARSET", "utf-8");
  // No run is open, so the letter is in the file as soon as its job finishes.
  ASSERT_TRUE(Print("M\x81ller \xB3\r\n"));
  EXPECT_EQ(Contents(path), "Müller │\r\n");
}

// The letters held back when a write fails are lost, and the failure says
// how many; none of them counts as printed.
TEST(FileTarget, AFailedWriteLosesTheLettersItHeldAndSaysSo) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this machine";
  const Env printer("PENWRIGHT_PRINTER", "file:/dev/full");
  platform::PrinterRun run;
  for (int i = 0; i < 3; ++i) {
    std::string error;
    auto job = platform::OpenPrinterJob(error);
    ASSERT_TRUE(job && job->write("Dear Ann,\r\n", error));
    EXPECT_TRUE(job->finish(error)) << error;
  }
  EXPECT_EQ(run.target().lettersHeld(), 3);
  std::string error;
  EXPECT_FALSE(run.finish(error));
  EXPECT_EQ(error, "/dev/full: No space left on device (3 letters not printed)");
  EXPECT_EQ(run.target().lettersHeld(), 0);
  EXPECT_EQ(run.target().lettersLost(), 3);
}

}  // namespace
