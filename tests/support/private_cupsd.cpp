/*
 * Runs a print scheduler of the test's own through a bash script and drives it with shell
 * commands, libcups calls and signals. The constructor sets dir_ first, and the script calls, the
 * socket path and the capture files all hang on it; pid_ comes from the file cupsd.pid in that
 * directory. CUPS_SERVER and the libcups server setting belong to the whole process, so objects
 * whose lives overlap must end in reverse order, or the wrong server is put back.
 */
#include "tests/support/private_cupsd.h"

#include <cups/cups.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace testing_support {
namespace {

namespace fs = std::filesystem;

// Goes from tests/support up to tests and down to printer. It starts from this source's own path,
// so the source tree must still be there when the tests run.
std::string ScriptPath() {
  return (fs::path(__FILE__).parent_path().parent_path() / "printer" / "private_cupsd.sh").string();
}

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      // A single-quoted word cannot hold a quote, so the word is closed, an escaped quote added
      // and the word reopened: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::optional<std::string> ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Gone, or only a zombie that nobody has reaped yet.
bool Running(pid_t pid) {
  // Signal 0 delivers nothing and only asks whether the process can be signalled.
  if (::kill(pid, 0) != 0) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string id, name, state;
  // The third field of the stat line is the state. If the line cannot be read, state stays empty
  // and the process counts as running.
  stat >> id >> name >> state;
  return state != "Z";
}

int RunShell(const std::string& line) {
  const int status = std::system(line.c_str());
  // A shell that did not exit normally gives -1, which callers that compare with 0 take as
  // failure.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

PrivateCupsd::PrivateCupsd() {
  if (const char* old = std::getenv("CUPS_SERVER")) oldServer_ = old;
  // Directly under /tmp: the scheduler's unprivileged filters must reach it.
  std::string pattern = "/tmp/penwright-cupsd.XXXXXX";
  // mkdtemp writes the real name over the X's. On failure dir_ stays empty, which tells the
  // destructor that there is nothing to stop or remove.
  if (::mkdtemp(pattern.data()) == nullptr) {
    why_ = "cannot make a temporary directory";
    return;
  }
  dir_ = pattern;
  const std::string errors = dir_ + ".err";
  const int rc = RunShell("bash " + Quote(ScriptPath()) + " start " + Quote(dir_) +
                          " >/dev/null 2>" + Quote(errors) + " </dev/null");
  // dir_ stays set here, so the destructor still runs the stop command and clears away a half-made
  // start.
  if (rc != 0) {
    why_ = "a private cupsd cannot be started here: " + ReadWhole(errors).value_or("");
    fs::remove(errors);
    return;
  }
  fs::remove(errors);
  if (const auto pid = ReadWhole(dir_ + "/cupsd.pid"))
    pid_ = static_cast<pid_t>(std::atoi(pid->c_str()));
  ::setenv("CUPS_SERVER", socket().c_str(), 1);
  cupsSetServer(nullptr);  // libcups reads CUPS_SERVER again
  ok_ = true;
}

PrivateCupsd::~PrivateCupsd() {
  if (!dir_.empty()) {
    RunShell("bash " + Quote(ScriptPath()) + " stop " + Quote(dir_) + " >/dev/null 2>&1");
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  if (oldServer_) {
    ::setenv("CUPS_SERVER", oldServer_->c_str(), 1);
  } else {
    ::unsetenv("CUPS_SERVER");
  }
  cupsSetServer(nullptr);
}

// The caller must quote the arguments, since they reach the shell as they stand.
bool PrivateCupsd::script(const std::string& args) const {
  return RunShell("bash " + Quote(ScriptPath()) + " " + args + " </dev/null") == 0;
}

bool PrivateCupsd::addCaptureQueue(const std::string& name, const std::string& reason, int exitCode,
                                   int holdSeconds) {
  return script("capture " + Quote(dir_) + " " + Quote(name) + " " + Quote(reason) + " " +
                std::to_string(exitCode) + " " + std::to_string(holdSeconds));
}

bool PrivateCupsd::addPdfQueue(const std::string& name) {
  return script("pdf " + Quote(dir_) + " " + Quote(name));
}

bool PrivateCupsd::command(const std::string& line) const {
  // The line is quoted once for the outer shell, so its own quotes and pipes are left for the
  // inner sh to read.
  return RunShell("PATH=\"$PATH:/usr/sbin:/sbin\" CUPS_SERVER=" + Quote(socket()) + " sh -c " +
                  Quote(line) + " </dev/null") == 0;
}

std::optional<std::string> PrivateCupsd::capturedJob(const std::string& name, int jobId) const {
  return ReadWhole(fs::path(dir_) / "capture" / (name + "-" + std::to_string(jobId)));
}

// Looks every 20 ms; on a timeout bytes is left as it was.
bool PrivateCupsd::waitForJob(const std::string& name, int jobId, std::string& bytes,
                              int timeoutMs) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto captured = capturedJob(name, jobId)) {
      bytes = std::move(*captured);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

std::optional<std::string> PrivateCupsd::documentFormat(int jobId) const {
  http_t* http = httpConnect2(socket().c_str(), 0, nullptr, AF_LOCAL, HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
  if (http == nullptr) return std::nullopt;
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 631, "/jobs/%d", jobId);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
  // As the client gave it: the scheduler's own document-format drops the charset.
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
               "document-format-supplied");
  // cupsDoRequest frees the request, so only the response is deleted below.
  ipp_t* response = cupsDoRequest(http, request, "/jobs/");
  std::optional<std::string> format;
  if (ipp_attribute_t* a = ippFindAttribute(response, "document-format-supplied", IPP_TAG_MIMETYPE)) {
    // The text belongs to the response and has to be copied before ippDelete.
    if (const char* text = ippGetString(a, 0, nullptr)) format = text;
  }
  ippDelete(response);
  httpClose(http);
  return format;
}

void PrivateCupsd::freeze() const {
  // The guard matters: kill with -1 would signal all the processes this user may signal.
  if (pid_ > 0) ::kill(pid_, SIGSTOP);
}

void PrivateCupsd::thaw() const {
  if (pid_ > 0) ::kill(pid_, SIGCONT);
}

void PrivateCupsd::stop() {
  // Past this check SIGCONT goes first, because a frozen scheduler would not act on SIGTERM.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGCONT);
  ::kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (Running(pid_) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (Running(pid_)) ::kill(pid_, SIGKILL);
  // From here on freeze, thaw and a second stop do nothing, so a reused process number is not hit.
  pid_ = -1;
  fs::remove(fs::path(dir_) / "cupsd.pid");
}

}  // namespace testing_support
