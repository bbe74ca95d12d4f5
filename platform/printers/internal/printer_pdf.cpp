#include "platform/printers/internal/printer_pdf.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "platform/printers/pdf_pages.h"
#include "platform/printers/printer_media.h"
#include "platform/safe_file.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

std::string DirectoryOf(const std::string& path) {
  const fs::path dir = fs::path(path).parent_path();
  return dir.empty() ? "." : dir.string();
}

std::string CannotWrite(const std::string& path, int error) {
  return "cannot write " + path + ": " + std::strerror(error);
}

// Invariant: text_ holds the letter being written, in code page 437 (the
// PDF shows the characters, whatever the target's character set); pages_
// exists from the first letter or page on.
class PdfTarget final : public PrinterSession {
 public:
  explicit PdfTarget(std::string path) : path_(std::move(path)) {}

  PrinterReport status() override {
    // The paper is the run's from its first question on (the locale's costs a look-up).
    if (!media_) {
      std::string problem;
      media_ = ConfiguredMedia(&problem);
      if (!media_) return {kPrinterMissing, problem};
    }
    if (fs::is_directory(path_)) return {kPrinterMissing, CannotWrite(path_, EISDIR)};
    const std::string dir = DirectoryOf(path_);
    if (::access(dir.c_str(), W_OK | X_OK) != 0) return {kPrinterMissing, CannotWrite(dir, errno)};
    if (std::string face = MonospaceFaceProblem(); !face.empty()) return {kPrinterMissing, face};
    return {kPrinterReady, ""};
  }

  std::unique_ptr<PrinterJob> openJob(std::string&) override {
    return std::make_unique<CollectedJob<PdfTarget>>(*this);
  }
  bool takesPages() override { return true; }
  std::unique_ptr<PrinterJob> openPageJob(const std::string&, std::string&) override {
    return std::make_unique<CollectedJob<PdfTarget>>(*this);
  }

  bool finish(std::string& error) override {
    if (!pages_) return true;  // nothing was printed: no file
    std::string reason = pages_->finish();
    pages_.reset();
    if (reason.empty()) {
      if (const int e = writer_.commit()) reason = std::strerror(e);
    }
    if (reason.empty()) return true;
    error = path_ + ": " + reason;
    return false;
  }

  std::size_t collected() const { return text_.size(); }
  void append(std::string_view bytes) { text_.append(bytes); }
  void withdraw(std::size_t start) { text_.resize(start); }

  bool letterDone(std::size_t start, std::string& error) {
    const bool begun = begin(error);
    if (begun) pages_->letterPages(std::string_view(text_).substr(start), *media_);
    text_.resize(start);
    return begun && drawnWell(error);
  }

  bool drawPages(const std::vector<PaperPage>& pages, std::string& error) {
    if (!begin(error)) return false;
    for (const PaperPage& page : pages) pages_->page(page);
    return drawnWell(error);
  }

 private:
  // Opens the PDF at the first letter or page.
  bool begin(std::string& error) {
    if (pages_) return true;
    if (!media_) {
      std::string problem;
      media_ = ConfiguredMedia(&problem);
      if (!media_) {
        error = problem;
        return false;
      }
    }
    RemoveLeftoversOf(path_);  // what a killed run left beside the same PDF
    if (const int e = writer_.open(path_)) {
      error = CannotWrite(e == ENOENT || e == EACCES || e == EROFS ? DirectoryOf(path_) : path_, e);
      return false;
    }
    pages_ = std::make_unique<PdfPages>([this](std::string_view bytes) { return writer_.write(bytes); });
    return true;
  }

  bool drawnWell(std::string& error) {
    const std::string failure = pages_->failure();
    if (failure.empty()) return true;
    error = path_ + ": " + failure;
    return false;
  }

  std::string path_;
  std::string text_;
  std::optional<Media> media_;
  AtomicFileWriter writer_;
  std::unique_ptr<PdfPages> pages_;  // Invariant: destroyed before writer_ (declared after it)
};

}  // namespace

std::unique_ptr<PrinterSession> OpenPdfTarget(const std::string& path) { return std::make_unique<PdfTarget>(path); }

}  // namespace platform
