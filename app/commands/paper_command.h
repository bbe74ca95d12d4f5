#pragma once
// Envelopes and address labels on printer 1, for the command line
// (penwright envelopes, penwright labels) and for the letter list's F3
// and F4: one envelope per job, all labels of a run in one job.
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "app/merge/envelopes_labels.h"
#include "platform/printers/printer_session.h"

// Sends one envelope: its page where the target draws pages, its
// typewriter text where it takes lines. False with the reason.
bool PrintEnvelope(const EnvelopeSize& size, const std::vector<std::string>& sender,
                   const std::vector<std::string>& recipient, std::string& error);

// Why labels cannot go to printer 1 (a target that takes lines of text);
// empty when they can.
std::string LabelsRefused();

// A run of labels in one job: each sheet is sent as it fills, the last one
// at finish().
class LabelRun {
 public:
  LabelRun(const LabelSheet& sheet, int start) : sheet_(sheet), pages_(sheet, start) {}
  // Opens the job; false with the reason.
  bool open(std::string& error);
  bool add(const std::vector<std::string>& address, std::string& error);
  bool finish(std::string& error);
  int labels() const { return labels_; }
  int sheets() const { return sheets_; }

 private:
  bool send(std::string& error);

  const LabelSheet& sheet_;
  LabelPages pages_;
  std::unique_ptr<platform::PrinterJob> job_;
  int labels_ = 0;
  int sheets_ = 0;
};

struct PaperOptions {
  std::vector<std::string> recipients;  // name prefixes, in the order given
  bool all = false;
  std::string output;  // a printer target (pdf:FILE, file:PATH, ...), or a PDF's path; empty: PENWRIGHT_PRINTER
  std::string size;    // envelope size; empty: the paper's
  std::string sheet;   // label sheet; empty: the paper's
  int start = 1;       // the first label to use on the first sheet
};

// Each returns the exit status.
int EnvelopesCommand(const PaperOptions& options, std::ostream& out, std::ostream& err);
int LabelsCommand(const PaperOptions& options, std::ostream& out, std::ostream& err);
