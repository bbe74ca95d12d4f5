// The file printer target where the path is a FIFO: nobody reading must not
// hang the print run.
#include "platform/printers/internal/printer_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "tests/support/session.h"

namespace {

TEST(PrinterFileTarget, FifoThatNobodyReadsFailsAtOnce) {
  testing_support::Session s;
  ASSERT_EQ(::mkfifo("printer", 0600), 0);
  // Runs on its own thread so that an open that blocks shows up as a timeout below instead of
  // hanging the test.
  auto opening = std::async(std::launch::async, [] {
    std::string error;
    const bool opened = platform::OpenFileJob("printer", error) != nullptr;
    return opened ? std::string("opened") : error;
  });
  if (opening.wait_for(std::chrono::seconds(2)) == std::future_status::timeout) {
    ADD_FAILURE() << "opening a FIFO without a reader blocked";
    ::close(::open("printer", O_RDONLY | O_NONBLOCK));  // lets the blocked open go
  }
  // The text for ENXIO, which a non-blocking, write-only open of a FIFO gives when no reader has
  // it open.
  EXPECT_EQ(opening.get(), "printer: No such device or address");
}

TEST(PrinterFileTarget, FifoWithAReaderTakesTheLetter) {
  testing_support::Session s;
  ASSERT_EQ(::mkfifo("printer", 0600), 0);
  // O_NONBLOCK lets the read end open before any writer exists; a blocking open would wait here
  // for the writer this same thread opens next.
  const int reader = ::open("printer", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::string error;
  auto job = platform::OpenFileJob("printer", error);
  ASSERT_NE(job, nullptr) << error;
  ASSERT_TRUE(job->write("Dear Ann,\r\n", error)) << error;
  ASSERT_TRUE(job->finish(error)) << error;
  // Zeroed and longer than the 11 bytes expected (9 characters, CR, LF), so the text stays
  // null-terminated for the string comparison.
  char got[32] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 11);
  EXPECT_EQ(std::string(got), "Dear Ann,\r\n");
  ::close(reader);
}

}  // namespace
