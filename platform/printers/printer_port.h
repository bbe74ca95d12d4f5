#pragma once
// Printer 1 ("lpt1:") as a printer target chosen by PENWRIGHT_PRINTER:
// cups[:NAME], device:PATH, file:PATH, pdf:PATH, or the automatic choice
// when unset. Printers 2-4 do not exist.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/printers/printer_session.h"
#include "platform/printers/printer_sigpipe.h"

namespace platform {

// The targets that name a path, for a TargetPathGuard.
enum class TargetKindOfPath { Device, File, Pdf };

// The uniform status byte: 16 ready; 0x20 out of paper, 0x08 error, 0x10
// clear when off line; 2 for no such printer, no target, or no answer.
// Answers within a few seconds whatever the print system does.
int PrinterStatusByte(int printer);

// The status byte with the reason when it is not 16.
PrinterReport QueryPrinter(int printer);

// Opens printer 1 for one job; null with a reason on failure. Within a
// print run the job goes to the run's target; outside one it has a target
// of its own, finished with the job.
std::unique_ptr<PrinterJob> OpenPrinterJob(std::string& error);

// Whether printer 1's target draws pages (PrinterSession::takesPages).
bool PrinterTakesPages();
// A job of pages on printer 1 on paper `media`, as OpenPrinterJob.
std::unique_ptr<PrinterJob> OpenPageJob(const std::string& media, std::string& error);

// A job with a target of its own: finishing the job finishes the target.
std::unique_ptr<PrinterJob> OpenSingleJob(std::unique_ptr<PrinterSession> target, std::string& error);

// Asked before a device:, file: or pdf: target is opened: the reason its
// path may not be printed to (one of the program's own files, say), or an
// empty text. The target then prints nothing and reports the reason as its
// not-ready cause. Without a guard every path is taken.
using TargetPathGuard = std::string (*)(TargetKindOfPath kind, const std::string& path);
void SetTargetPathGuard(TargetPathGuard guard);

// One print run on printer 1. While it lives, PrinterStatusByte(1),
// QueryPrinter(1) and OpenPrinterJob go to one target, chosen and opened
// once, and a write to a pipe or socket whose reader has gone fails instead
// of ending the program. Runs nest: the newest one is used.
class PrinterRun {
 public:
  PrinterRun();
  ~PrinterRun();  // ends the run as finish() does, if it has not been
  PrinterRun(const PrinterRun&) = delete;
  PrinterRun& operator=(const PrinterRun&) = delete;

  // Ends the run's output: letters held back are written, a PDF is made.
  // False with the reason when not all of it arrived.
  bool finish(std::string& error);

  PrinterSession& target() { return *target_; }

  // The name the next jobs carry in the print system, so that a queue of
  // many letters can be told apart ("Spring news - Smith John"); code page
  // 437, as the letters are.
  // Kept as given and converted only when a job asks (a file target never
  // does, and a run of thousands of letters sets one per letter).
  void setJobTitle(std::string_view cp437);
  std::string jobTitle() const;  // UTF-8

 private:
  SigpipeGuard sigpipe_;
  std::unique_ptr<PrinterSession> target_;
  PrinterRun* outer_;
  bool finished_ = false;
  std::string jobTitleCp437_;  // empty: the default title
};

// The title of the run in progress, or the default one (UTF-8).
std::string PrinterJobTitle();

}  // namespace platform
