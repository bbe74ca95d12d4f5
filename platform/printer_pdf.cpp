#include "platform/printer_pdf.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <vector>

#include "platform/printer_media.h"
#include "platform/unique_fd.h"

extern char** environ;

namespace platform {
namespace {

namespace fs = std::filesystem;

// Lines per inch that fit a 66-line page on one Letter or A4 sheet.
constexpr const char* kLinesPerInch = "lpi=6.61";
constexpr const char* kFilterMissing = "the PDF filter is not installed (cupsfilter, texttopdf, mutool)";
constexpr const char* kPdfPrinter = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd";

std::string& FilterOverride() {
  static std::string program;
  return program;
}

bool Executable(const fs::path& path) { return ::access(path.c_str(), X_OK) == 0 && !fs::is_directory(path); }

// The first of `dirs` (then the user's PATH) that holds an executable `name`.
std::string FindProgram(const char* name, std::vector<std::string> dirs) {
  if (const char* path = std::getenv("PATH")) {
    std::string list = path;
    std::vector<std::string> onPath;
    for (std::size_t start = 0; start <= list.size();) {
      const std::size_t colon = std::min(list.find(':', start), list.size());
      if (colon > start) onPath.push_back(list.substr(start, colon - start));
      start = colon + 1;
    }
    dirs.insert(dirs.begin(), onPath.begin(), onPath.end());
  }
  for (const std::string& dir : dirs) {
    const fs::path candidate = fs::path(dir) / name;
    if (Executable(candidate)) return candidate.string();
  }
  return "";
}

// The filter program lives with the administration tools, often outside a user's PATH.
std::string FindFilterProgram() { return FindProgram("cupsfilter", {"/usr/sbin", "/sbin"}); }

// The text filter embeds its fonts without saying which character each
// glyph is, so no reader could take the text back; the document program
// rewrites the PDF with that map, taken from the fonts themselves.
std::string FindMapProgram() { return FindProgram("mutool", {"/usr/bin", "/bin"}); }

bool TextFilterInstalled() {
  const char* serverBin = std::getenv("CUPS_SERVERBIN");
  const fs::path bin = serverBin != nullptr && *serverBin != '\0' ? serverBin : "/usr/lib/cups";
  return Executable(bin / "filter" / "texttopdf") && fs::exists(kPdfPrinter);
}

std::string DirectoryOf(const std::string& path) {
  const fs::path dir = fs::path(path).parent_path();
  return dir.empty() ? "." : dir.string();
}

std::string CannotWrite(const std::string& path, int error) {
  return "cannot write " + path + ": " + std::strerror(error);
}

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// An unnamed scratch file (gone when closed).
int ScratchFile() {
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  return fd >= 0 ? fd : ::open("/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

// A fresh file beside `path`, named as the program's other temporary files.
int CreateTemporaryBeside(const std::string& path, std::string& name) {
  const std::string dir = DirectoryOf(path);
  const std::string base = fs::path(path).filename().string();
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = (dir == "/" ? std::string("/") : dir + "/") + "." + base + "." + std::to_string(::getpid()) + "." +
           std::to_string(random()) + ".tmp";
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// The last complaint of the filter's log: its ERROR lines, or its own messages.
std::string FilterComplaint(int logFd) {
  std::string log;
  ::lseek(logFd, 0, SEEK_SET);
  char buffer[4096];
  for (ssize_t n; (n = ::read(logFd, buffer, sizeof buffer)) > 0;) log.append(buffer, static_cast<std::size_t>(n));
  std::string complaint;
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(start, end - start);
    if (line.rfind("ERROR: ", 0) == 0) complaint = line.substr(7);
    else if (line.rfind("cupsfilter: ", 0) == 0) complaint = line.substr(12);
    else if (line.rfind("error: ", 0) == 0) complaint = line.substr(7);
    start = end + 1;
  }
  return complaint;
}

// Runs `argv` with `inFd` as its input and `outFd` as its output, without a
// shell; empty, or the reason it failed.
std::string RunProgram(const std::vector<const char*>& argv, int inFd, int outFd) {
  const UniqueFd log(ScratchFile());
  if (!log.valid()) return std::string("no scratch file for the filter's messages: ") + std::strerror(errno);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inFd, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, log.get(), STDERR_FILENO);
  // The child starts with no signal held off, whatever the print run holds.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  const int spawned =
      posix_spawn(&pid, argv[0], &actions, &attributes, const_cast<char* const*>(argv.data()), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) return std::string("cannot run ") + argv[0] + ": " + std::strerror(spawned);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
  std::string complaint = FilterComplaint(log.get());
  if (complaint.empty()) {
    complaint = WIFEXITED(status) ? "the filter ended with status " + std::to_string(WEXITSTATUS(status))
                                  : "the filter was killed";
  }
  return complaint;
}

// Runs the text filter over the text in `inFd` with the PDF going to `outFd`.
std::string RunFilter(const std::string& program, Media media, int inFd, int outFd) {
  const std::string mediaOption = std::string("media=") + MediaName(media);
  return RunProgram({program.c_str(), "-p", kPdfPrinter, "-i", "text/plain", "-m", "application/pdf", "-o",
                     kLinesPerInch, "-o", mediaOption.c_str(), "-t", "Penwright letters", "-", nullptr},
                    inFd, outFd);
}

// Rewrites the filter's PDF in `inFd` (a regular file, read again by name
// through the standard input) as a new file at `outPath`, each font with
// its character map.
std::string RunMapProgram(const std::string& program, int inFd, const std::string& outPath) {
  const UniqueFd nothing(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  if (!nothing.valid()) return std::string("cannot open /dev/null: ") + std::strerror(errno);
  return RunProgram({program.c_str(), "convert", "-F", "pdf", "-O", "compress", "-o", outPath.c_str(),
                     "/dev/stdin", nullptr},
                    inFd, nothing.get());
}

// The filter's PDF of the text in `textFd`, rewritten with the fonts'
// character maps, to the file `pdfFd` has open at `pdfPath`; a stand-in
// filter set for the tests is the whole chain.
std::string MakeReadablePdf(const std::string& program, Media media, int textFd, int pdfFd,
                            const std::string& pdfPath) {
  if (!FilterOverride().empty()) return RunFilter(program, media, textFd, pdfFd);
  const std::string mapProgram = FindMapProgram();
  if (mapProgram.empty()) return kFilterMissing;
  const UniqueFd raw(ScratchFile());
  if (!raw.valid()) return std::string("no scratch file for the PDF: ") + std::strerror(errno);
  if (std::string reason = RunFilter(program, media, textFd, raw.get()); !reason.empty()) return reason;
  ::lseek(raw.get(), 0, SEEK_SET);
  return RunMapProgram(mapProgram, raw.get(), pdfPath);
}

// Invariant: text_ holds the finished letters of the run, then the one being written.
class PdfTarget final : public PrinterSession {
 public:
  PdfTarget(std::string path, PrinterCharset charset) : path_(std::move(path)), charset_(charset) {}

  PrinterReport status() override {
    std::string problem;
    if (!ConfiguredMedia(&problem)) return {kPrinterMissing, problem};
    if (fs::is_directory(path_)) return {kPrinterMissing, CannotWrite(path_, EISDIR)};
    const std::string dir = DirectoryOf(path_);
    if (::access(dir.c_str(), W_OK | X_OK) != 0) return {kPrinterMissing, CannotWrite(dir, errno)};
    if (PdfFilterProgram().empty()) return {kPrinterMissing, kFilterMissing};
    return {kPrinterReady, ""};
  }

  std::unique_ptr<PrinterJob> openJob(std::string&) override {
    return std::make_unique<CollectedJob<PdfTarget>>(*this);
  }

  bool finish(std::string& error) override {
    if (text_.empty()) return true;
    ShowScreenBeforeBlocking();  // the filter takes a while over a long run
    const std::string reason = makePdf();
    text_.clear();
    if (reason.empty()) return true;
    error = path_ + ": " + reason;
    return false;
  }

  std::size_t collected() const { return text_.size(); }
  void append(std::string_view bytes) { text_.append(Encoded(bytes, charset_, scratch_)); }
  void withdraw(std::size_t start) { text_.resize(start); }

  // Each 66-line page of the letter from `start` on becomes a sheet of its
  // own: the filter's sheet holds a few lines more, so the pages are ended
  // by form feeds, their trailing empty lines left out.
  bool letterDone(std::size_t start, std::string&) {
    letter_.assign(text_, start);
    text_.resize(start);
    std::size_t at = 0;
    for (bool firstPage = start == 0; at < letter_.size(); firstPage = false) {
      if (!firstPage) text_ += '\f';
      std::size_t pageEnd = at;
      std::size_t textEnd = at;  // after the page's last line that holds anything
      for (int line = 0; line < kLinesPerPage && pageEnd < letter_.size(); ++line) {
        std::size_t end = letter_.find("\r\n", pageEnd);
        end = end == std::string::npos ? letter_.size() : end + 2;
        if (letter_.compare(pageEnd, end - pageEnd, "\r\n") != 0) textEnd = end;
        pageEnd = end;
      }
      text_.append(letter_, at, textEnd - at);
      at = pageEnd;
    }
    return true;
  }

 private:
  std::string makePdf() {
    std::string problem;
    const std::optional<Media> media = ConfiguredMedia(&problem);
    if (!media) return problem;
    const std::string program = PdfFilterProgram();
    if (program.empty()) return kFilterMissing;
    const UniqueFd text(ScratchFile());
    if (!text.valid()) return std::string("no scratch file for the text: ") + std::strerror(errno);
    if (const int e = WriteAll(text.get(), text_)) return std::string("scratch file for the text: ") + std::strerror(e);
    ::lseek(text.get(), 0, SEEK_SET);
    std::string tmpName;
    UniqueFd pdf(CreateTemporaryBeside(path_, tmpName));
    if (!pdf.valid()) return CannotWrite(DirectoryOf(path_), errno);
    std::string reason = MakeReadablePdf(program, *media, text.get(), pdf.get(), tmpName);
    // The document program replaces the file at the temporary name with one of its own.
    const UniqueFd made(reason.empty() ? ::open(tmpName.c_str(), O_RDONLY | O_CLOEXEC) : -1);
    if (reason.empty() && !made.valid()) reason = std::strerror(errno);
    struct stat st {};
    if (reason.empty() && (::fstat(made.get(), &st) != 0 || st.st_size == 0)) reason = "the filter made no PDF";
    if (reason.empty() && ::fsync(made.get()) != 0) reason = std::strerror(errno);
    if (const int e = pdf.close(); reason.empty() && e != 0) reason = std::strerror(e);
    if (reason.empty() && ::rename(tmpName.c_str(), path_.c_str()) != 0) reason = std::strerror(errno);
    if (!reason.empty()) {
      ::unlink(tmpName.c_str());
      return reason;
    }
    // The new name is durable once the directory is.
    if (const UniqueFd dir(::open(DirectoryOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dir.valid())
      ::fsync(dir.get());
    return "";
  }

  static constexpr int kLinesPerPage = 66;

  std::string path_;
  PrinterCharset charset_;
  std::string text_;
  std::string letter_;
  std::string scratch_;
};

}  // namespace

std::string PdfFilterProgram() {
  if (!FilterOverride().empty()) return Executable(FilterOverride()) ? FilterOverride() : "";
  if (!TextFilterInstalled() || FindMapProgram().empty()) return "";
  return FindFilterProgram();
}

void UsePdfFilterProgram(const std::string& program) { FilterOverride() = program; }

std::unique_ptr<PrinterSession> OpenPdfTarget(const std::string& path, PrinterCharset charset) {
  return std::make_unique<PdfTarget>(path, charset);
}

}  // namespace platform
