// The CUPS printer target against a real, private scheduler
// (tests/printer/private_cupsd.sh). Where cupsd cannot run, these tests
// are skipped with the reason.
#include "platform/printers/internal/printer_cups.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "platform/printers/printer_port.h"
#include "services/printer_status.h"
#include "tests/support/environment.h"
#include "tests/support/pdf_reading.h"
#include "tests/support/private_cupsd.h"

namespace {

using testing_support::PrivateCupsd;
using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A scheduler of our own plus PENWRIGHT_PRINTER, both put back afterwards.
class CupsPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("PENWRIGHT_PRINTER")) old_ = old;
    cups_.emplace();
    if (!cups_->ok()) GTEST_SKIP() << cups_->why();
  }
  void TearDown() override {
    cups_.reset();
    if (old_) {
      ::setenv("PENWRIGHT_PRINTER", old_->c_str(), 1);
    } else {
      ::unsetenv("PENWRIGHT_PRINTER");
    }
  }
  PrivateCupsd& cups() { return *cups_; }
  static void target(const std::string& value) { ::setenv("PENWRIGHT_PRINTER", value.c_str(), 1); }

  // Prints one letter through the port; the error when anything fails.
  static std::string print(const std::string& letter) {
    std::string error;
    auto job = platform::OpenPrinterJob(error);
    if (!job) return "open: " + error;
    if (!job->write(letter, error)) return "write: " + error;
    if (!job->finish(error)) return "finish: " + error;
    return "";
  }

  // The status once it settles on `expected` (the scheduler takes a moment
  // to start a job and hear from its backend), or the last one seen.
  static int statusWithin(int expected, int timeoutMs = 10000) {
    const auto start = Clock::now();
    int status = PrinterStatus(1);
    while (status != expected && MsSince(start) < timeoutMs) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      status = PrinterStatus(1);
    }
    return status;
  }

 private:
  std::optional<PrivateCupsd> cups_;
  std::optional<std::string> old_;
};

// PENWRIGHT_PRINTER_CHARSET for the life of the object.
class Charset {
 public:
  explicit Charset(const char* value) { ::setenv("PENWRIGHT_PRINTER_CHARSET", value, 1); }
  ~Charset() { ::unsetenv("PENWRIGHT_PRINTER_CHARSET"); }
  Charset(const Charset&) = delete;
  Charset& operator=(const Charset&) = delete;
};

std::string Letter(int lines) {
  std::string letter;
  for (int i = 1; i <= lines; ++i) {
    char head[24];
    std::snprintf(head, sizeof head, "Line %02d ", i);
    letter += head + std::string(67, static_cast<char>('a' + i % 26)) + "\r\n";
  }
  return letter;
}

// One readiness case: how the queue is put into its state, and the byte.
struct Readiness {
  const char* name;
  std::function<bool(PrivateCupsd&)> arrange;
  int expected;
};

void PrintTo(const Readiness& r, std::ostream* os) { *os << r.name; }

bool Queue(PrivateCupsd& cups, const char* reason = "", int exitCode = 0, int hold = 0) {
  return cups.addCaptureQueue("q", reason, exitCode, hold);
}

bool Submit(PrivateCupsd& cups) { return cups.command("printf 'x\\r\\n' | lp -d q >/dev/null"); }

const Readiness kReadiness[] = {
    {"ready", [](PrivateCupsd& c) { return Queue(c); }, 0x10},
    {"printing", [](PrivateCupsd& c) { return Queue(c, "toner-low-report", 0, 30) && Submit(c); },
     0x10},
    {"disabled", [](PrivateCupsd& c) { return Queue(c) && c.command("cupsdisable q"); }, 0x08},
    {"rejecting", [](PrivateCupsd& c) { return Queue(c) && c.command("cupsreject q"); }, 0x00},
    {"paper_out", [](PrivateCupsd& c) { return Queue(c, "media-empty-error", 0, 30) && Submit(c); },
     0x30},
    {"paper_out_stopped",
     [](PrivateCupsd& c) { return Queue(c, "media-empty-error", 4) && Submit(c); }, 0x20},
    {"jam", [](PrivateCupsd& c) { return Queue(c, "media-jam-error", 0, 30) && Submit(c); }, 0x18},
    {"offline", [](PrivateCupsd& c) { return Queue(c, "offline-report", 0, 30) && Submit(c); },
     0x00},
    {"no_queue", [](PrivateCupsd& c) { return Queue(c) && c.command("lpadmin -x q"); }, 2},
};

class CupsReadinessTest : public CupsPrinterTest,
                          public ::testing::WithParamInterface<Readiness> {};

TEST_P(CupsReadinessTest, StatusByte) {
  target("cups:q");
  ASSERT_TRUE(GetParam().arrange(cups()));
  EXPECT_EQ(statusWithin(GetParam().expected), GetParam().expected);
  const auto start = Clock::now();
  PrinterStatus(1);
  RecordProperty("status_ms", std::to_string(MsSince(start)));
}

INSTANTIATE_TEST_SUITE_P(Queues, CupsReadinessTest, ::testing::ValuesIn(kReadiness),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CupsPrinterTest, ReasonsOfAFinishedJobAreForgotten) {
  target("cups:q");
  ASSERT_TRUE(Queue(cups(), "media-jam-error"));
  ASSERT_TRUE(Submit(cups()));
  std::string bytes;
  ASSERT_TRUE(cups().waitForJob("q", 1, bytes));
  // The job is done once the queue is idle again; its reason stays behind.
  const auto start = Clock::now();
  platform::CupsQuery query = platform::QueryCupsQueue("q");
  while (query.queue.state != platform::kCupsIdle && MsSince(start) < 10000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    query = platform::QueryCupsQueue("q");
  }
  ASSERT_EQ(query.queue.state, platform::kCupsIdle);
  ASSERT_NE(std::find(query.queue.reasons.begin(), query.queue.reasons.end(), "media-jam-error"),
            query.queue.reasons.end())
      << "the idle queue should still carry the old reason for this case to mean anything";
  EXPECT_EQ(PrinterStatus(1), 16);
}

TEST_F(CupsPrinterTest, NoSchedulerAnswersAtOnce) {
  target("cups:q");
  ASSERT_TRUE(Queue(cups()));
  ASSERT_EQ(PrinterStatus(1), 16);
  cups().stop();
  const auto start = Clock::now();
  EXPECT_EQ(PrinterStatus(1), 2);
  EXPECT_LT(MsSince(start), 1000);
  RecordProperty("status_ms", std::to_string(MsSince(start)));
  std::string error;
  EXPECT_EQ(platform::OpenPrinterJob(error), nullptr);
  EXPECT_FALSE(error.empty());
}

TEST_F(CupsPrinterTest, FrozenSchedulerIsNotReadyWithinTheTimeout) {
  ASSERT_TRUE(Queue(cups()));
  ASSERT_TRUE(cups().command("lpadmin -d q"));
  for (const char* value : {"cups:q", "cups", ""}) {
    target(value);
    // A scheduler just thawed from the round before may take a moment to
    // answer again on a loaded machine.
    int ready = PrinterStatus(1);
    for (const auto thawed = Clock::now(); ready != 16 && MsSince(thawed) < 10000; ready = PrinterStatus(1))
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(ready, 16) << "PENWRIGHT_PRINTER=" << value;
    cups().freeze();
    const auto start = Clock::now();
    const int status = PrinterStatus(1);
    const long long elapsed = MsSince(start);
    cups().thaw();
    EXPECT_EQ(status, 2) << "PENWRIGHT_PRINTER=" << value;
    // One wait for the request to go out and one for the answer, at most.
    EXPECT_LT(elapsed, 2 * platform::kCupsAnswerMs + 1000) << "PENWRIGHT_PRINTER=" << value;
    RecordProperty(std::string("frozen_status_ms_") + (*value ? value : "automatic"),
                   std::to_string(elapsed));
  }
}

TEST_F(CupsPrinterTest, DefaultDestinationAndAutomaticChoice) {
  ASSERT_TRUE(Queue(cups()));
  for (const char* value : {"cups", ""}) {
    target(value);
    EXPECT_EQ(PrinterStatus(1), 2) << "no default destination yet, PENWRIGHT_PRINTER=" << value;
  }
  ASSERT_TRUE(cups().command("lpadmin -d q"));
  ASSERT_TRUE(cups().command("cupsreject q"));
  for (const char* value : {"cups", ""}) {
    target(value);
    EXPECT_EQ(PrinterStatus(1), 0) << "PENWRIGHT_PRINTER=" << value;
  }
  ASSERT_TRUE(cups().command("cupsaccept q"));
  ::unsetenv("PENWRIGHT_PRINTER");
  EXPECT_EQ(PrinterStatus(1), 16);
  EXPECT_EQ(print("automatic\r\n"), "");
  std::string bytes;
  ASSERT_TRUE(cups().waitForJob("q", 1, bytes));
  EXPECT_EQ(bytes, "automatic\r\n");
}

// With the override the queue gets the printer's own bytes, as a PC printer behind a raw queue needs them.
TEST_F(CupsPrinterTest, EachLetterIsOneJobWithExactBytes) {
  target("cups:cap");
  const Charset cp437("cp437");
  ASSERT_TRUE(cups().addCaptureQueue("cap"));
  std::string first = Letter(66);  // with bytes a text filter would not pass unchanged
  first[10] = '\x1A';
  first[11] = '\xB3';
  first[12] = '\0';
  const std::string second = Letter(132);
  for (const std::string* letter : {static_cast<const std::string*>(&first), &second}) {
    std::string error;
    auto job = platform::OpenPrinterJob(error);
    ASSERT_NE(job, nullptr) << error;
    // In pieces, as a print run sends its lines.
    for (std::size_t at = 0; at < letter->size(); at += 77) {
      ASSERT_TRUE(job->write(std::string_view(*letter).substr(at, 77), error)) << error;
    }
    ASSERT_TRUE(job->finish(error)) << error;
  }
  std::string bytes;
  ASSERT_TRUE(cups().waitForJob("cap", 1, bytes));
  EXPECT_EQ(bytes, first);
  ASSERT_TRUE(cups().waitForJob("cap", 2, bytes));
  EXPECT_EQ(bytes, second);
}

// The print system reads UTF-8: accents and box drawing arrive as their
// characters, control bytes as they were, and the job says it is UTF-8.
// With the override a raw queue gets the printer's own bytes.
TEST_F(CupsPrinterTest, LettersArriveInTheirCharsetAndTheJobSaysWhich) {
  const std::string letter("Dear M\x81ller,\r\n\xC9\xCD\xBB \xB3 \xDB\r\n\x1A\x01\r\n", 27);
  struct Case {
    const char* charset;
    std::string bytes;
    const char* format;
  } cases[] = {{nullptr, "Dear Müller,\r\n╔═╗ │ █\r\n\x1A\x01\r\n", "text/plain;charset=utf-8"},
               {"cp437", letter, "text/plain"}};
  target("cups:q");
  int job = 0;  // numbered by the scheduler across queues
  for (const Case& c : cases) {
    // The backend holds each job after taking it, so the scheduler still knows it.
    ASSERT_TRUE(Queue(cups(), "other-report", 0, 3));
    std::optional<Charset> charset;
    if (c.charset != nullptr) charset.emplace(c.charset);
    EXPECT_EQ(print(letter), "");
    std::string bytes;
    ASSERT_TRUE(cups().waitForJob("q", ++job, bytes)) << c.format;
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_EQ(cups().documentFormat(job), c.format);
  }
}

TEST_F(CupsPrinterTest, UnfinishedLetterIsWithdrawn) {
  target("cups:cap");
  ASSERT_TRUE(cups().addCaptureQueue("cap"));
  {
    std::string error;
    auto job = platform::OpenPrinterJob(error);
    ASSERT_NE(job, nullptr) << error;
    ASSERT_TRUE(job->write("half a let", error)) << error;
  }
  EXPECT_EQ(print("whole\r\n"), "");
  std::string bytes;
  ASSERT_TRUE(cups().waitForJob("cap", 2, bytes));
  EXPECT_EQ(bytes, "whole\r\n");
  EXPECT_FALSE(cups().capturedJob("cap", 1).has_value());
}

TEST_F(CupsPrinterTest, SchedulerGoneInTheMiddleOfALetterIsReported) {
  target("cups:cap");
  ASSERT_TRUE(cups().addCaptureQueue("cap"));
  std::string error;
  auto job = platform::OpenPrinterJob(error);
  ASSERT_NE(job, nullptr) << error;
  ASSERT_TRUE(job->write("Dear Ann,\r\n", error)) << error;
  cups().stop();
  const std::string rest = Letter(66);
  bool written = true;
  for (int i = 0; i < 20 && written; ++i) written = job->write(rest, error);
  EXPECT_FALSE(written && job->finish(error));
  EXPECT_FALSE(error.empty());
  RecordProperty("error", error);
}

// A mistyped queue is named with the queues there are, so the user sees at
// once what PENWRIGHT_PRINTER should have said.
TEST_F(CupsPrinterTest, MissingQueueIsReportedWithTheQueuesThereAre) {
  target("cups:nosuch");
  EXPECT_EQ(platform::QueryPrinter(1).reason, "no such queue \"nosuch\" (CUPS has no queues)");
  std::string error;
  EXPECT_EQ(platform::OpenPrinterJob(error), nullptr);
  EXPECT_NE(error.find("nosuch"), std::string::npos) << error;
  ASSERT_TRUE(cups().addCaptureQueue("officepdf"));
  ASSERT_TRUE(cups().addCaptureQueue("office"));
  target("cups:offce");
  const platform::PrinterReport report = platform::QueryPrinter(1);
  EXPECT_EQ(report.status, 2);
  EXPECT_EQ(report.reason, "no such queue \"offce\" (queues: office, officepdf)");
}

// Each job is named after its letter and recipient, in the print system's UTF-8.
TEST_F(CupsPrinterTest, AJobIsNamedAsTheRunSays) {
  target("cups:q");
  ASSERT_TRUE(Queue(cups(), "other-report", 0, 3));  // held, so the scheduler still lists it
  {
    platform::PrinterRun run;
    run.setJobTitle("Spring news - M\x81ller Hans");
    EXPECT_EQ(print("Dear Hans,\r\n"), "");
  }
  cupsSetServer(nullptr);
  cups_job_t* jobs = nullptr;
  const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "q", 0, CUPS_WHICHJOBS_ALL);
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(jobs[0].title, "Spring news - Müller Hans");
  cupsFreeJobs(count, jobs);
}

std::optional<int> PdfPages(const std::string& pdf) {
  const std::string file = std::filesystem::temp_directory_path() /
                           ("penwright-sheets-" + std::to_string(::getpid()) + ".pdf");
  std::ofstream(file, std::ios::binary) << pdf;
  std::optional<int> pages;
  if (FILE* p = ::popen(("pdfinfo '" + file + "' 2>/dev/null").c_str(), "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, p)) {
      int n = 0;
      if (std::sscanf(line, "Pages: %d", &n) == 1) pages = n;
    }
    ::pclose(p);
  }
  std::filesystem::remove(file);
  return pages;
}

// The scheduler's text filter would break a 66-line page over two sheets by itself.
TEST_F(CupsPrinterTest, EachPageOfALetterFillsOneSheet) {
  if (std::system("command -v pdfinfo >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
  target("cups:pdf");
  ASSERT_TRUE(cups().addPdfQueue("pdf"));
  struct Case {
    const char* media;
    int lines, sheets;
  } cases[] = {
      {.media = "Letter", .lines = 66, .sheets = 1},
      {.media = "Letter", .lines = 132, .sheets = 2},
      {.media = "A4", .lines = 66, .sheets = 1},
      {.media = "A4", .lines = 198, .sheets = 3},
  };
  int job = 0;
  for (const Case& c : cases) {
    ASSERT_TRUE(cups().command(std::string("lpadmin -p pdf -o PageSize=") + c.media));
    ASSERT_EQ(print(Letter(c.lines)), "");
    std::string pdf;
    ASSERT_TRUE(cups().waitForJob("pdf", ++job, pdf, 30000)) << c.media << " " << c.lines;
    EXPECT_EQ(PdfPages(pdf), c.sheets) << c.media << ", " << c.lines << " lines";
  }
}

// With PENWRIGHT_CUPS_FORMAT=pdf the queue gets the pages the pdf: target
// draws; pages with placed text (an envelope) always go as PDF.
TEST_F(CupsPrinterTest, AQueueCanBeSentThePdf) {
  ASSERT_TRUE(testing_support::HavePdfTools()) << "poppler-utils is not installed";
  target("cups:cap");
  ASSERT_TRUE(cups().addCaptureQueue("cap"));
  const testing_support::ScopedEnv format("PENWRIGHT_CUPS_FORMAT", "pdf");
  const testing_support::ScopedEnv media("PENWRIGHT_MEDIA", "A4");
  std::string letter = "Dear M\x81ller,\r\n";
  for (int i = 1; i < 66; ++i) letter += "\r\n";
  ASSERT_EQ(print(letter + letter), "");
  std::string error;
  auto job = platform::OpenPageJob("iso_dl_110x220mm", error);
  ASSERT_TRUE(job) << error;
  platform::PaperPage envelope{.width = 623.6, .height = 311.8, .texts = {{.x = 100, .y = 150, .size = 12, .text = "Ann Adams"}}};
  ASSERT_TRUE(job->drawPages({envelope}, error)) << error;
  ASSERT_TRUE(job->finish(error)) << error;
  const std::string file = cups().dir() + "/job.pdf";
  for (int id : {1, 2}) {
    std::string pdf;
    ASSERT_TRUE(cups().waitForJob("cap", id, pdf));
    ASSERT_TRUE(pdf.starts_with("%PDF-")) << pdf.substr(0, 40);
    std::ofstream(file, std::ios::binary) << pdf;
    if (id == 1) {
      EXPECT_EQ(testing_support::PdfPageCount(file), 2);
      EXPECT_EQ(testing_support::PdfPageText(file, 2, true), "Dear Müller,\n\f");
    } else {
      const std::vector<testing_support::PdfPageWords> pages = testing_support::PdfWords(file);
      ASSERT_EQ(pages.size(), 1u);
      EXPECT_NEAR(pages[0].width, 623.6, 0.5);
      ASSERT_EQ(pages[0].words.size(), 2u);
      EXPECT_EQ(pages[0].words[0].text, "Ann");
      EXPECT_NEAR(pages[0].words[0].xMin, 100, 0.5);
    }
  }
}

}  // namespace
