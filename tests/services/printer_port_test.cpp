// The printer port without a print system: the status mappings, the choice
// of target, device nodes and the file target.
#include "platform/printers/printer_port.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "platform/printers/internal/printer_device.h"
#include "platform/printers/internal/printer_file.h"
#include "platform/printers/printer_status_map.h"
#include "platform/printers/printer_target.h"
#include "platform/terminal/scripted_backend.h"
#include "services/printer_status.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;

// The table fits one rule: the bits 0x80, 0x40 and 0x08 come out inverted, 0x20 and 0x10 pass
// unchanged, and the low three are dropped. For instance 0xD8 with 0xC8 flipped gives 0x10, and
// 0x00 gives 0xC8.
TEST(PrinterStatusMap, ParallelPortStatusRegister) {
  struct Case {
    int raw, expected;
  } cases[] = {
      {0xD8, 0x10},  // on line, paper, no error: ready
      {0xDF, 0x10},  // the low three bits mean nothing
      {0x58, 0x90},  // busy
      {0x98, 0x50},  // acknowledge pulse
      {0xF8, 0x30},  // out of paper
      {0xC8, 0x00},  // off line
      {0xD0, 0x18},  // error
      {0x00, 0xC8},  // nothing connected: busy, ack, error, off line
      {0x78, 0xB0},  // busy and out of paper together
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParallelStatusByte(c.raw), c.expected) << std::hex << "raw 0x" << c.raw;
  }
}

// The result uses the same bit places as the parallel port, but only 0x20, 0x10 and 0x08 count,
// and just 0x08 is inverted. 0xDF becomes 0xD7 after the flip, and masking with 0x38 leaves 0x10.
TEST(PrinterStatusMap, UsbPrinterPortStatus) {
  struct Case {
    int raw, expected;
  } cases[] = {
      {0x18, 0x10},  // selected, no error: ready
      {0x38, 0x30},  // paper empty
      {0x08, 0x00},  // not selected
      {0x10, 0x18},  // error
      {0x00, 0x08},  // nothing set: off line with an error
      {0xDF, 0x10},  // bits other than paper, select, error are ignored
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UsbStatusByte(c.raw), c.expected) << std::hex << "raw 0x" << c.raw;
  }
}

TEST(PrinterStatusMap, CupsQueueStates) {
  // Builds a queue that the scheduler knows and has reported on, so the rows using it differ only
  // in state, reasons and whether jobs are accepted.
  const auto queue = [](int state, std::vector<std::string> reasons, bool accepting = true) {
    CupsQueueState q;
    q.answered = q.found = true;
    q.accepting = accepting;
    q.state = state;
    q.reasons = std::move(reasons);
    return q;
  };
  // Left at its defaults, this is a scheduler that never replied; the next one replied but knew no
  // such queue. Both must give 2, the value for no usable printer, and not a status with bits such
  // as off line.
  CupsQueueState silent;
  CupsQueueState missing;
  missing.answered = true;
  struct Case {
    const char* what;
    CupsQueueState queue;
    int expected;
  } cases[] = {
      {"no answer", silent, 2},
      {"no such queue", missing, 2},
      {"idle", queue(kCupsIdle, {"none"}), 0x10},
      {"idle keeps the last job's reasons", queue(kCupsIdle, {"media-jam-error"}), 0x10},
      {"processing", queue(kCupsProcessing, {"none"}), 0x10},
      {"processing, connecting", queue(kCupsProcessing, {"connecting-to-device"}), 0x10},
      {"processing, a report", queue(kCupsProcessing, {"toner-low-report"}), 0x10},
      {"processing, warning", queue(kCupsProcessing, {"toner-low-warning"}), 0x10},
      {"off line", queue(kCupsProcessing, {"offline-report"}), 0x00},
      {"paper out", queue(kCupsProcessing, {"media-empty-error"}), 0x30},
      {"paper needed", queue(kCupsProcessing, {"media-needed"}), 0x30},
      {"paper out, a mere report", queue(kCupsProcessing, {"media-empty-report"}), 0x10},
      {"jam", queue(kCupsProcessing, {"media-jam-error"}), 0x18},
      {"jam without suffix", queue(kCupsProcessing, {"media-jam"}), 0x18},
      {"other error", queue(kCupsProcessing, {"fuser-over-temp-error"}), 0x18},
      {"off line and out of paper", queue(kCupsProcessing, {"offline-report", "media-empty-error"}),
       0x20},
      {"stopped by hand", queue(kCupsStopped, {"paused"}), 0x08},
      {"stopped, out of paper", queue(kCupsStopped, {"media-empty-error", "paused"}), 0x20},
      {"stopped, jammed", queue(kCupsStopped, {"media-jam-error", "paused"}), 0x08},
      {"rejecting jobs", queue(kCupsIdle, {"none"}, false), 0x00},
  };
  // Reasons count while a job is processing or the queue is stopped, but not when idle, because
  // they may be left over from the last job. Being off line clears 0x10, lack of paper sets 0x20
  // and other errors set 0x08. When off line and out of paper meet, only 0x20 remains.
  for (const Case& c : cases) EXPECT_EQ(CupsStatusByte(c.queue), c.expected) << c.what;
}

// Only the first colon separates kind from name, so "file:a:b" names "a:b". An empty name is
// accepted for cups but not for device or file. An unknown value keeps its whole text, which lets
// the error message quote it. Upper case is not recognised.
TEST(PrinterTargetChoice, ParsesTheEnvironmentValue) {
  struct Case {
    const char* value;
    PrinterTarget expected;
  } cases[] = {
      {nullptr, {TargetKind::Automatic, ""}},
      {"", {TargetKind::Automatic, ""}},
      {"cups", {TargetKind::Cups, ""}},
      {"cups:", {TargetKind::Cups, ""}},
      {"cups:Office_Laser", {TargetKind::Cups, "Office_Laser"}},
      {"device:/dev/usb/lp0", {TargetKind::Device, "/dev/usb/lp0"}},
      {"file:letters.prn", {TargetKind::File, "letters.prn"}},
      {"file:a:b", {TargetKind::File, "a:b"}},
      {"device:", {TargetKind::Unknown, "device:"}},
      {"file:", {TargetKind::Unknown, "file:"}},
      {"lpt1", {TargetKind::Unknown, "lpt1"}},
      {"CUPS", {TargetKind::Unknown, "CUPS"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParsePrinterTarget(c.value), c.expected) << (c.value ? c.value : "(unset)");
  }
}

// Sets PENWRIGHT_PRINTER for one test and works in a fresh temporary directory.
class PrinterPortTest : public ::testing::Test {
 protected:
  // The old value is saved before any test changes it, and an empty old_ means the variable was
  // not set at all. mkdtemp replaces the X's in the string itself, so pattern holds the real
  // directory name afterwards. If that fails, the test body does not run.
  void SetUp() override {
    if (const char* old = std::getenv("PENWRIGHT_PRINTER")) old_ = old;
    std::string pattern = (fs::temp_directory_path() / "penwright-prn.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  // The environment belongs to the whole process, so a value left behind would reach the tests
  // that follow. The error code overload keeps a failed removal from throwing.
  void TearDown() override {
    if (old_) {
      ::setenv("PENWRIGHT_PRINTER", old_->c_str(), 1);
    } else {
      ::unsetenv("PENWRIGHT_PRINTER");
    }
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  // Tests may call this several times; the next PrinterStatus or OpenPrinterJob is expected to
  // follow the new value.
  void target(const std::string& value) { ::setenv("PENWRIGHT_PRINTER", value.c_str(), 1); }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  // Binary mode keeps every byte as written. A file that cannot be opened reads as an empty
  // string.
  static std::string slurp(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  fs::path dir_;
  std::optional<std::string> old_;
};

// The target is ready, so the 2 for the other numbers can only come from the number itself.
TEST_F(PrinterPortTest, OnlyPrinterOneExists) {
  target("file:" + path("out.prn"));
  EXPECT_EQ(PrinterStatus(1), 16);
  for (int printer : {0, 2, 3, 4, 5, -1}) EXPECT_EQ(PrinterStatus(printer), 2) << printer;
}

TEST_F(PrinterPortTest, UnknownTargetIsNotReadyAndSaysWhy) {
  target("lpt1");
  EXPECT_EQ(PrinterStatus(1), 2);
  std::string error;
  EXPECT_EQ(OpenPrinterJob(error), nullptr);
  EXPECT_NE(error.find("lpt1"), std::string::npos) << error;
}

// The reason shown for a printer that is not ready belongs to the run that
// asked: a ready printer clears it, and the next run starts without one.
TEST_F(PrinterPortTest, TheNotReadyReasonBelongsToTheRunThatAsked) {
  {
    PcInstallation run(std::make_unique<ScriptedBackend>());
    target("lpt1");
    EXPECT_EQ(PrinterStatus(1), 2);
    EXPECT_NE(PrinterNotReadyReason().find("lpt1"), std::string::npos) << PrinterNotReadyReason();
    target("file:" + path("out.prn"));
    EXPECT_EQ(PrinterStatus(1), 16);
    EXPECT_EQ(PrinterNotReadyReason(), "");
    // Leaves a reason behind on purpose as this run ends; otherwise the check after the block
    // would pass even if the reason outlived its run.
    target("lpt1");
    EXPECT_EQ(PrinterStatus(1), 2);
  }
  PcInstallation next(std::make_unique<ScriptedBackend>());
  EXPECT_EQ(PrinterNotReadyReason(), "");
}

TEST_F(PrinterPortTest, FileTargetAppendsEachLetterExactly) {
  const std::string out = path("out.prn");
  target("file:" + out);
  EXPECT_EQ(PrinterStatus(1), 16);
  EXPECT_FALSE(fs::exists(out)) << "asking for the status creates nothing";
  // The explicit length carries the text past its zero byte; a plain conversion from the literal
  // would stop after 14 bytes.
  const std::string first = std::string("Dear Ann,\r\n\x01\xB3\xFF\0end\r\n", 19);
  const std::string second = "Dear Bob,\r\n\r\n";
  // Each letter gets its own job, so the second one shows that opening appends and does not
  // truncate. Splitting the text after 5 bytes shows that nothing is added between two writes.
  for (const std::string& letter : {first, second}) {
    std::string error;
    auto job = OpenPrinterJob(error);
    ASSERT_NE(job, nullptr) << error;
    ASSERT_TRUE(job->write(letter.substr(0, 5), error)) << error;
    ASSERT_TRUE(job->write(letter.substr(5), error)) << error;
    ASSERT_TRUE(job->finish(error)) << error;
  }
  EXPECT_EQ(slurp(out), first + second);
}

// One path is a directory, the other lies under a missing one. Both must fail already at the
// status, and the last check shows that no parent directory was created on the way.
TEST_F(PrinterPortTest, FileTargetThatCannotBeWritten) {
  fs::create_directory(path("folder"));
  struct Case {
    std::string where;
  } cases[] = {{path("folder")}, {path("no/such/dir/out.prn")}};
  for (const Case& c : cases) {
    target("file:" + c.where);
    EXPECT_EQ(PrinterStatus(1), 2) << c.where;
    std::string error;
    EXPECT_EQ(OpenPrinterJob(error), nullptr) << c.where;
    EXPECT_NE(error.find(c.where), std::string::npos) << error;
  }
  EXPECT_FALSE(fs::exists(path("no")));
}

// Unlike a file target, a device must already exist: creating it would leave a plain file where
// the printer's node belongs.
TEST_F(PrinterPortTest, MissingDeviceIsNotReadyAndNeverCreated) {
  const std::string device = path("lp9");
  target("device:" + device);
  EXPECT_EQ(PrinterStatus(1), 2);
  std::string error;
  EXPECT_EQ(OpenPrinterJob(error), nullptr);
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(device));
}

TEST_F(PrinterPortTest, DeviceWriteFailureGivesTheSystemsReason) {
  // On Linux /dev/full opens normally but refuses each write for lack of space, so the failure
  // appears only after the job was opened.
  target("device:/dev/full");
  EXPECT_EQ(PrinterStatus(1), 16) << "a device without a status counts as ready";
  std::string error;
  auto job = OpenPrinterJob(error);
  ASSERT_NE(job, nullptr) << error;
  EXPECT_FALSE(job->write("Dear Ann,\r\n", error));
  EXPECT_EQ(error, "/dev/full: No space left on device");
}

// A FIFO stands in for a printer that reports no status.
class FifoPrinter {
 public:
  explicit FifoPrinter(std::string path) : path_(std::move(path)) {
    // A constructor cannot use ASSERT, so the result is kept for the test to check through ok().
    ok_ = ::mkfifo(path_.c_str(), 0600) == 0;
  }
  // Reads everything written until the test is done and the writer has closed.
  void startReading() {
    // Opening without blocking returns even though no writer exists yet. It happens before the
    // thread starts, so the FIFO has its reader as soon as startReading returns.
    fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    reader_ = std::thread([this] {
      char buffer[4096];
      for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        // A read gives 0 when no writer has the FIFO open and -1 when one has it open but sent
        // nothing. Neither ends the loop, since a writer may still come; only done_ does.
        if (n > 0) {
          received_.append(buffer, static_cast<std::size_t>(n));
        } else if (done_) {
          break;
        } else {
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
      }
    });
  }
  // Call this after the job is finished, as it ends the reading. The join must come before
  // received_ is used, because no lock guards that string.
  std::string received() {
    done_ = true;
    if (reader_.joinable()) reader_.join();
    return received_;
  }
  // Repeats the stop for tests that leave early through a failed ASSERT: destroying a thread that
  // is still joinable would end the program. The descriptor is closed after the join because the
  // thread reads from it.
  ~FifoPrinter() {
    done_ = true;
    if (reader_.joinable()) reader_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return ok_; }

 private:
  std::string path_;
  bool ok_ = false;
  int fd_ = -1;
  // Set by the test's thread and read by the reader thread, hence atomic.
  std::atomic<bool> done_{false};
  std::thread reader_;
  std::string received_;
};

TEST_F(PrinterPortTest, FifoDeviceIsReadyWhileSomeoneListens) {
  const std::string fifo = path("fifo");
  FifoPrinter printer(fifo);
  ASSERT_TRUE(printer.ok());
  target("device:" + fifo);
  EXPECT_EQ(PrinterStatus(1), 2) << "nobody reads the FIFO yet";
  printer.startReading();
  EXPECT_EQ(PrinterStatus(1), 16);
  std::string letter;
  // 66 lines of 77 bytes make 5082 bytes, more than the reader's 4096-byte buffer, so the letter
  // has to be put together from several reads.
  for (int line = 0; line < 66; ++line)
    letter += std::string(75, static_cast<char>('A' + line % 26)) + "\r\n";
  std::string error;
  auto job = OpenPrinterJob(error);
  ASSERT_NE(job, nullptr) << error;
  ASSERT_TRUE(job->write(letter, error)) << error;
  ASSERT_TRUE(job->finish(error)) << error;
  EXPECT_EQ(printer.received(), letter);
}

TEST_F(PrinterPortTest, DeviceWhoseReaderLeftFailsWithoutEndingTheProgram) {
  const std::string fifo = path("gone");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The reader must exist before the job is opened, then leave before the write. Writing to a FIFO
  // without readers raises SIGPIPE, which by default ends the process, so merely reaching the next
  // check is part of the result.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::string error;
  auto job = OpenDeviceJob(fifo, error);
  ASSERT_NE(job, nullptr) << error;
  ::close(reader);
  EXPECT_FALSE(job->write("Dear Ann,\r\n", error));
  EXPECT_EQ(error, fifo + ": Broken pipe");
}

TEST_F(PrinterPortTest, DeviceThatTakesNoDataGivesUpInsteadOfHanging) {
  const std::string fifo = path("stuck");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // holds it open, never reads
  ASSERT_GE(reader, 0);
  std::string error;
  auto job = OpenDeviceJob(fifo, error, 200);
  ASSERT_NE(job, nullptr) << error;
  const auto start = std::chrono::steady_clock::now();
  // One mebibyte is far more than a pipe holds by default, 65536 bytes on Linux, so the write
  // fills it and then makes no progress.
  EXPECT_FALSE(job->write(std::string(1 << 20, 'x'), error));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_LT(elapsed, std::chrono::seconds(3));
  EXPECT_NE(error.find("accepts no data"), std::string::npos) << error;
  ::close(reader);
}

TEST_F(PrinterPortTest, AutomaticChoiceWithoutCupsOrPortIsNotReady) {
  // Automatic choice can fall back on this port, so a real printer there would make the expected
  // result wrong.
  if (DeviceOpens("/dev/lp0")) GTEST_SKIP() << "this machine has a printer on /dev/lp0";
  const char* old = std::getenv("CUPS_SERVER");
  // Copied because setenv may invalidate the pointer from getenv. Later old is only compared with
  // null, to tell an unset variable from an empty one.
  const std::string kept = old ? old : "";
  ::setenv("CUPS_SERVER", path("no-scheduler.sock").c_str(), 1);
  // libcups remembers its server; passing null makes it look at CUPS_SERVER again, which now names
  // a socket that does not exist.
  cupsSetServer(nullptr);
  ::unsetenv("PENWRIGHT_PRINTER");
  EXPECT_EQ(PrinterStatus(1), 2);
  std::string error;
  EXPECT_EQ(OpenPrinterJob(error), nullptr);
  EXPECT_NE(error.find("/dev/lp0"), std::string::npos) << error;
  if (old) {
    ::setenv("CUPS_SERVER", kept.c_str(), 1);
  } else {
    ::unsetenv("CUPS_SERVER");
  }
  // Repeated after the variable is restored, so later tests in this process do not keep the dead
  // socket.
  cupsSetServer(nullptr);
}

}  // namespace
