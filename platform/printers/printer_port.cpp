/*
 * Decides where printer 1's output goes and hands out status reports and jobs for it. The
 * environment is parsed into a target, which is opened as a session, and the session opens the
 * jobs. While a print run lives, g_openRun points to it and requests for printer 1 go to its one
 * session; otherwise each request opens a session of its own, which a job then keeps until it
 * ends. A target that is refused or not understood still becomes a session, one that reports the
 * reason, so callers need no separate error path.
 */
#include "platform/printers/printer_port.h"

#include <cstdlib>
#include <optional>

#include "platform/pc.h"
#include "platform/printers/internal/print_libraries.h"
#include "platform/printers/internal/printer_cups.h"
#include "platform/printers/internal/printer_device.h"
#include "platform/printers/internal/printer_file.h"
#include "platform/printers/internal/printer_pdf.h"
#include "platform/printers/printer_status_map.h"
#include "platform/printers/printer_target.h"

namespace platform {

const char* const kLinesOnly = "this printer takes lines of text only (use pdf:FILE or a CUPS queue)";

namespace {

constexpr const char* kAutomaticDevice = "/dev/lp0";

// The print run in progress, if any: the port is open for it.
PrinterRun* g_openRun = nullptr;

// Read anew at each call, so a changed setting counts for the next run or single job, while a run
// in progress keeps the target it opened.
PrinterTarget ConfiguredTarget() { return ParsePrinterTarget(std::getenv("PENWRIGHT_PRINTER")); }

// Device and file targets get the printer's own code page, the print system UTF-8.
PrinterCharset CharsetFor(TargetKind kind) {
  // An override that is not understood comes back as nullopt too and would pass for no override
  // here; OpenTarget therefore refuses it before it asks for the character set.
  if (const std::optional<PrinterCharset> chosen = PrinterCharsetOverride()) return *chosen;
  return kind == TargetKind::Device || kind == TargetKind::File ? PrinterCharset::Cp437 : PrinterCharset::Utf8;
}

// A target that never prints, with the reason.
class NoTarget final : public PrinterSession {
 public:
  explicit NoTarget(std::string reason) : reason_(std::move(reason)) {}
  PrinterReport status() override { return {kPrinterMissing, reason_}; }
  std::unique_ptr<PrinterJob> openJob(std::string& error) override {
    error = reason_;
    return nullptr;
  }
  // No job was ever opened, so there is nothing that could have failed to arrive.
  bool finish(std::string&) override { return true; }
  std::unique_ptr<PrinterJob> openPageJob(const std::string&, std::string& error) override {
    error = reason_;
    return nullptr;
  }

 private:
  std::string reason_;
};

std::unique_ptr<PrinterSession> OpenTarget(const PrinterTarget& target);

// The automatic choice: the CUPS default destination if CUPS answers with
// one, else the first parallel port if it opens, else no printer. Made at
// the first status test or job, and again after a test that found nothing.
class AutomaticTarget final : public PrinterSession {
 public:
  PrinterReport status() override {
    // Once made, the choice stays for the life of the session, so a status test and the jobs after
    // it concern the same printer.
    if (chosen_) return chosen_->status();
    ShowScreenBeforeBlocking();
    const CupsQuery cups = QueryCupsQueue("");
    if (cups.queue.answered && cups.queue.found) {
      chosen_ = OpenCupsTarget(cups.name, CharsetFor(TargetKind::Cups));
      // Answered from the query just made, which saves asking the print system a second time.
      return {CupsStatusByte(cups.queue), CupsNotReadyReason(cups.queue, false)};
    }
    if (DeviceOpens(kAutomaticDevice)) {
      chosen_ = OpenDeviceTarget(kAutomaticDevice, CharsetFor(TargetKind::Device));
      return chosen_->status();
    }
    // Without the CUPS library, the text of kNothing would blame a missing default destination, so
    // the library's own problem is named instead.
    if (const std::string missing = CupsLibraryProblem(); !missing.empty())
      return {kPrinterMissing, "no printer: " + missing + " and " + kAutomaticDevice + " cannot be opened"};
    return {kPrinterMissing, kNothing};
  }
  std::unique_ptr<PrinterJob> openJob(std::string& error) override {
    // Called for its side effect of choosing a target; the report itself is not needed.
    if (!chosen_) status();
    if (!chosen_) {
      error = kNothing;
      return nullptr;
    }
    return chosen_->openJob(error);
  }
  bool finish(std::string& error) override { return !chosen_ || chosen_->finish(error); }
  bool takesPages() override {
    if (!chosen_) status();
    return chosen_ && chosen_->takesPages();
  }
  std::unique_ptr<PrinterJob> openPageJob(const std::string& media, std::string& error) override {
    if (!chosen_) status();
    if (!chosen_) {
      error = kNothing;
      return nullptr;
    }
    return chosen_->openPageJob(media, error);
  }

 private:
  static constexpr const char* kNothing = "no printer: CUPS has no default destination and /dev/lp0 cannot be opened";
  std::unique_ptr<PrinterSession> chosen_;
};

TargetPathGuard g_pathGuard = nullptr;

std::unique_ptr<PrinterSession> OpenTarget(const PrinterTarget& target) {
  if (g_pathGuard != nullptr) {
    // Kinds without a path also end up as Pdf here, which does no harm because the guard is asked
    // only for the three kinds tested below.
    const TargetKindOfPath kind = target.kind == TargetKind::Device ? TargetKindOfPath::Device
                                  : target.kind == TargetKind::File ? TargetKindOfPath::File
                                                                    : TargetKindOfPath::Pdf;
    if (target.kind == TargetKind::Device || target.kind == TargetKind::File || target.kind == TargetKind::Pdf)
      if (std::string refused = g_pathGuard(kind, target.where); !refused.empty())
        return std::make_unique<NoTarget>(std::move(refused));
  }
  std::string problem;
  PrinterCharsetOverride(&problem);
  if (!problem.empty()) return std::make_unique<NoTarget>(problem);
  const PrinterCharset charset = CharsetFor(target.kind);
  switch (target.kind) {
    case TargetKind::Automatic:
      // The character set worked out above is not passed on: it depends on what is found, UTF-8
      // for a CUPS queue and code page 437 for the parallel port, unless overridden.
      return std::make_unique<AutomaticTarget>();
    case TargetKind::Cups:
      return OpenCupsTarget(target.where, charset);
    case TargetKind::Device:
      return OpenDeviceTarget(target.where, charset);
    case TargetKind::File:
      return OpenFileTarget(target.where, charset);
    case TargetKind::Pdf:
      return OpenPdfTarget(target.where);
    case TargetKind::Unknown:
      break;
  }
  return std::make_unique<NoTarget>(UnknownTargetReason(target));
}

// The job of a target of its own; the job is finished before its target.
class SingleJob final : public PrinterJob {
 public:
  SingleJob(std::unique_ptr<PrinterSession> target, std::unique_ptr<PrinterJob> job)
      : target_(std::move(target)), job_(std::move(job)) {}
  bool write(std::string_view bytes, std::string& error) override { return job_->write(bytes, error); }
  bool drawPages(const std::vector<PaperPage>& pages, std::string& error) override {
    return job_->drawPages(pages, error);
  }
  // The job must end first, since its last bytes may still have to go through the target. If the
  // job fails, its reason is returned and the target is not finished here.
  bool finish(std::string& error) override {
    if (!job_->finish(error)) return false;
    job_.reset();
    return target_->finish(error);
  }

 private:
  // Declared first so that it is destroyed last and still covers whatever the job and the target
  // write while they are being closed.
  SigpipeGuard sigpipe_;
  std::unique_ptr<PrinterSession> target_;
  std::unique_ptr<PrinterJob> job_;  // Invariant: destroyed before target_
};

}  // namespace

void SetTargetPathGuard(TargetPathGuard guard) { g_pathGuard = guard; }

bool PrinterJob::drawPages(const std::vector<PaperPage>&, std::string& error) {
  error = kLinesOnly;
  return false;
}

std::unique_ptr<PrinterJob> PrinterSession::openPageJob(const std::string&, std::string& error) {
  error = kLinesOnly;
  return nullptr;
}

void ShowScreenBeforeBlocking() {
  // A program without an installed screen can print too, so pc() is asked for only when there is
  // one.
  if (pcInstalled()) pc().presentNow();
}

PrinterReport QueryPrinter(int printer) {
  if (printer != 1) return {kPrinterMissing, "no such printer"};
  // Asks the run's own session; opening the configured target a second time could collide with the
  // output already in progress.
  if (g_openRun != nullptr) return g_openRun->target().status();
  ShowScreenBeforeBlocking();
  const SigpipeGuard sigpipe;
  // The temporary session is gone at the end of this statement, before `sigpipe` is released.
  return OpenTarget(ConfiguredTarget())->status();
}

int PrinterStatusByte(int printer) { return QueryPrinter(printer).status; }

std::unique_ptr<PrinterJob> OpenSingleJob(std::unique_ptr<PrinterSession> target, std::string& error) {
  std::unique_ptr<PrinterJob> job = target->openJob(error);
  if (!job) return nullptr;
  // Ownership of the session moves into the job, so the caller holds one object. When no job could
  // be opened, the session is closed on return instead.
  return std::make_unique<SingleJob>(std::move(target), std::move(job));
}

bool PrinterTakesPages() {
  if (g_openRun != nullptr) return g_openRun->target().takesPages();
  const SigpipeGuard sigpipe;
  return OpenTarget(ConfiguredTarget())->takesPages();
}

std::unique_ptr<PrinterJob> OpenPageJob(const std::string& media, std::string& error) {
  if (g_openRun != nullptr) return g_openRun->target().openPageJob(media, error);
  ShowScreenBeforeBlocking();
  std::unique_ptr<PrinterSession> target = OpenTarget(ConfiguredTarget());
  std::unique_ptr<PrinterJob> job = target->openPageJob(media, error);
  if (!job) return nullptr;
  return std::make_unique<SingleJob>(std::move(target), std::move(job));
}

std::unique_ptr<PrinterJob> OpenPrinterJob(std::string& error) {
  if (g_openRun != nullptr) return g_openRun->target().openJob(error);
  ShowScreenBeforeBlocking();
  return OpenSingleJob(OpenTarget(ConfiguredTarget()), error);
}

// The target is opened before g_openRun changes, so a failure by exception leaves the outer run in
// place. Runs must end in the reverse order of their start, because each one puts back the pointer
// it found.
PrinterRun::PrinterRun() : target_(OpenTarget(ConfiguredTarget())), outer_(g_openRun) { g_openRun = this; }

PrinterRun::~PrinterRun() {
  std::string ignored;
  // Finished while g_openRun still points here, so a job title asked for during the last output is
  // this run's. A failure is lost at this point; a caller who wants the reason calls finish()
  // first.
  finish(ignored);
  g_openRun = outer_;
}

void PrinterRun::setJobTitle(std::string_view cp437) { jobTitleCp437_.assign(cp437); }

std::string PrinterRun::jobTitle() const {
  if (jobTitleCp437_.empty()) return kDefaultJobTitle;
  std::string utf8;
  AppendCp437AsUtf8(jobTitleCp437_, utf8);
  return utf8;
}

std::string PrinterJobTitle() { return g_openRun != nullptr ? g_openRun->jobTitle() : kDefaultJobTitle; }

bool PrinterRun::finish(std::string& error) {
  if (finished_) return true;
  // Set before the target is finished, so the destructor does not try again after a failure. Only
  // the first call tells the outcome: later ones return true and leave `error` alone.
  finished_ = true;
  return target_->finish(error);
}

}  // namespace platform
