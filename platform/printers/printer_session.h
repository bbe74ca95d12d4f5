#pragma once
// A printer target while it is in use: chosen and opened once for a print
// run, asked for its status before every letter, given one job per letter.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printers/paper_page.h"
#include "platform/printers/printer_charset.h"
#include "platform/printers/printer_status_map.h"

namespace platform {

// The status byte and, when it is not 16, why, in plain words ("paper out",
// "printer off line", "cannot write /path: Permission denied").
struct PrinterReport {
  int status = kPrinterMissing;
  std::string reason;
};

// Why a target that takes lines of text cannot take pages.
extern const char* const kLinesOnly;

// One print job on printer 1 (one letter). Each failure gives the system's reason.
class PrinterJob {
 public:
  virtual ~PrinterJob() = default;
  // The letter's bytes in code page 437; the target converts them if it reads another set.
  virtual bool write(std::string_view bytes, std::string& error) = 0;
  // Where the letter's code page 437 bytes may be appended in place of
  // write(), when the target keeps them as they are; null otherwise.
  virtual std::string* collectedBytes() { return nullptr; }
  // Ends the job (sends it); false with a reason when that fails.
  virtual bool finish(std::string& error) = 0;
  // Pages with text placed on them, in a job of a target that takes pages
  // (PrinterSession::takesPages); false with the reason elsewhere.
  virtual bool drawPages(const std::vector<PaperPage>& pages, std::string& error);
};

class PrinterSession {
 public:
  virtual ~PrinterSession() = default;
  // Cheap while the target is open: it asks what is already open.
  virtual PrinterReport status() = 0;
  // Null with the reason when the job cannot start. Invariant: a job does
  // not outlive its session.
  virtual std::unique_ptr<PrinterJob> openJob(std::string& error) = 0;
  // Ends the run's output (what is held back is written, a PDF is made);
  // false with the reason when not all of it arrived.
  virtual bool finish(std::string& error) = 0;
  // Letters whose jobs finished but which the target still holds back, and
  // letters it had taken so but then failed to deliver (each failure was
  // reported by the job or finish() that met it). A letter is printed once
  // it is neither: a run that tells which letters were printed waits for that.
  virtual int lettersHeld() const { return 0; }
  virtual int lettersLost() const { return 0; }
  // Whether the target draws pages, so that text can stand anywhere on them
  // (a PDF, a print system sent PDF); a device or a file takes lines.
  virtual bool takesPages() { return false; }
  // A job for drawPages() on paper `media` (the print system's name for
  // the sheet or envelope); null with the reason where takesPages() is false.
  virtual std::unique_ptr<PrinterJob> openPageJob(const std::string& media, std::string& error);
};

// The job of a target that collects its letters (a file's held-back bytes,
// a PDF's text): a letter given up before it is finished is taken back out.
// Target has collected() (the size so far), append(bytes), withdraw(start)
// and letterDone(start, error).
template <class Target>
class CollectedJob final : public PrinterJob {
 public:
  explicit CollectedJob(Target& target) : target_(target), start_(target.collected()) {}
  ~CollectedJob() override {
    if (!done_) target_.withdraw(start_);
  }
  CollectedJob(const CollectedJob&) = delete;
  CollectedJob& operator=(const CollectedJob&) = delete;

  bool write(std::string_view bytes, std::string&) override {
    target_.append(bytes);
    return true;
  }
  std::string* collectedBytes() override {
    if constexpr (requires(Target& t) { t.unconvertedBytes(); })
      return target_.unconvertedBytes();
    else
      return nullptr;
  }
  bool finish(std::string& error) override {
    done_ = true;
    return target_.letterDone(start_, error);
  }
  bool drawPages(const std::vector<PaperPage>& pages, std::string& error) override {
    if constexpr (requires(Target& t) { t.drawPages(pages, error); })
      return target_.drawPages(pages, error);
    else
      return PrinterJob::drawPages(pages, error);
  }

 private:
  Target& target_;
  std::size_t start_;  // where this letter begins in what the target collected
  bool done_ = false;
};

// The name of a job in the print system when nothing better is known.
inline constexpr const char* kDefaultJobTitle = "Penwright letter";

// Asking a printer and sending to one may block for seconds: the screen
// drawn so far is shown first. Targets call it before what may block, and
// only then, so a print run to a file shows nothing per letter.
void ShowScreenBeforeBlocking();

// The bytes a target of `charset` receives for code page 437 text: `bytes`
// itself, or its UTF-8 in `scratch`.
inline std::string_view Encoded(std::string_view bytes, PrinterCharset charset, std::string& scratch) {
  if (charset == PrinterCharset::Cp437) return bytes;
  scratch.clear();
  AppendCp437AsUtf8(bytes, scratch);
  return scratch;
}

}  // namespace platform
