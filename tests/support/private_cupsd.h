#pragma once
// A private CUPS scheduler for one test, run by tests/printer/private_cupsd.sh
// in a fresh temporary directory: its own configuration, socket, spool and
// test backend; nothing of the machine's own print system is touched.
// While it lives, CUPS_SERVER names its socket (for libcups and for lp,
// lpstat, lpadmin run from the test); the old value comes back afterwards.
//
//   PrivateCupsd cups;
//   if (!cups.ok()) GTEST_SKIP() << cups.why();
//   ASSERT_TRUE(cups.addCaptureQueue("cap"));
//   setenv("PENWRIGHT_PRINTER", "cups:cap", 1);
//   ... print ...
//   std::string bytes;
//   ASSERT_TRUE(cups.waitForJob("cap", 1, bytes));
#include <sys/types.h>

#include <optional>
#include <string>

namespace testing_support {

class PrivateCupsd {
 public:
  PrivateCupsd();
  PrivateCupsd(const PrivateCupsd&) = delete;
  PrivateCupsd& operator=(const PrivateCupsd&) = delete;
  ~PrivateCupsd();  // stops the scheduler and removes its directory

  bool ok() const { return ok_; }
  const std::string& why() const { return why_; }  // why it could not start
  const std::string& dir() const { return dir_; }
  std::string socket() const { return dir_ + "/cups.sock"; }

  // A fresh queue whose backend keeps each job's exact bytes. With a
  // reason, the backend reports "STATE: +reason" once it has the job,
  // holds the job holdSeconds, then exits with exitCode (4 stops the queue).
  bool addCaptureQueue(const std::string& name, const std::string& reason = "", int exitCode = 0,
                       int holdSeconds = 0);
  // A fresh queue with the generic PDF driver; each job's PDF is captured.
  bool addPdfQueue(const std::string& name);

  // Runs a shell command line (lp, lpadmin, cupsdisable ...) against this
  // scheduler; true when it exits with 0.
  bool command(const std::string& line) const;

  // Waits (up to timeoutMs) until job `jobId` of queue `name` was captured.
  bool waitForJob(const std::string& name, int jobId, std::string& bytes,
                  int timeoutMs = 20000) const;
  // The document format the client gave for job `jobId`, while the scheduler has
  // the job (a capture queue with a reason and a hold keeps it that long).
  std::optional<std::string> documentFormat(int jobId) const;
  // What was captured for that job so far, if anything.
  std::optional<std::string> capturedJob(const std::string& name, int jobId) const;

  void freeze() const;  // SIGSTOP: the scheduler stops answering
  void thaw() const;    // SIGCONT
  void stop();          // ends the scheduler now (its directory stays until destruction)

 private:
  bool script(const std::string& args) const;

  std::string dir_;
  pid_t pid_ = -1;
  bool ok_ = false;
  std::string why_;
  std::optional<std::string> oldServer_;
};

}  // namespace testing_support
