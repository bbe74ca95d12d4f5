/*
 * Prints envelopes and address labels for recipients chosen on the command line, and offers the
 * same printing steps to other callers. Both commands check the printer settings, resolve the size
 * or sheet and load the recipients before an OutputAsPrinter puts --output into PENWRIGHT_PRINTER
 * for the rest of the command. From there they differ: each envelope is its own job, so a failure
 * is noted and the loop goes on, while labels share one job through a LabelRun, which must be
 * opened, filled and finished in that order and ends at the first failure.
 */
#include "app/commands/paper_command.h"

#include <cstdlib>
#include <optional>
#include <ostream>

#include "app/commands/exit_status.h"
#include "app/commands/merge_command.h"
#include "app/interchange/text_convert.h"
#include "platform/printers/printer_charset.h"
#include "platform/printers/printer_port.h"
#include "platform/printers/printer_target.h"
#include "services/strings.h"

namespace {

constexpr int kReadyStatus = 16;

// --output as PENWRIGHT_PRINTER while the command runs: a target as
// PENWRIGHT_PRINTER names one, or else the path of a PDF.
class OutputAsPrinter {
 public:
  // An empty output leaves the variable alone and set_ false, so the destructor does nothing. Text
  // that parses as a target is used as it stands; other text is taken as a path, so out.pdf, when
  // it names no target, is set as pdf:out.pdf.
  explicit OutputAsPrinter(const std::string& output) {
    if (output.empty()) return;
    // The old value is copied because the pointer from getenv may not survive the setenv below. An
    // unset variable leaves old_ without a value, which is not the same as empty text: the
    // destructor unsets the first and restores the second.
    if (const char* old = std::getenv(kVariable)) old_ = old;
    const platform::PrinterTarget target = platform::ParsePrinterTarget(output.c_str());
    const std::string value = target.kind == platform::TargetKind::Unknown ? "pdf:" + output : output;
    ::setenv(kVariable, value.c_str(), 1);
    set_ = true;
  }
  ~OutputAsPrinter() {
    if (!set_) return;
    if (old_) ::setenv(kVariable, old_->c_str(), 1);
    else ::unsetenv(kVariable);
  }
  // A copy would restore the variable a second time, possibly while the other object still relies
  // on it.
  OutputAsPrinter(const OutputAsPrinter&) = delete;
  OutputAsPrinter& operator=(const OutputAsPrinter&) = delete;

 private:
  static constexpr const char* kVariable = "PENWRIGHT_PRINTER";
  std::optional<std::string> old_;
  bool set_ = false;
};

std::string NameOf(const PersonRecord& r, TextConverter& converter) {
  return converter.toUtf8(Trim(FieldText(r.name)));
}

// The recipient as the report names them: the stored name, or the record number.
std::string Who(const ChosenRecipients& chosen, int n, TextConverter& converter) {
  const std::string name = NameOf(chosen.record(n), converter);
  return name.empty() ? "recipient " + std::to_string(n) : name;
}

// Callers return at once on a nonzero status, so this works only while kExitOk is zero.
int CheckSettings(std::ostream& err) {
  if (const std::string problem = platform::PrinterSettingsProblem(); !problem.empty()) {
    err << "penwright: " << problem << "\n";
    return kExitBadInput;
  }
  return kExitOk;
}

platform::Media Paper() {
  return platform::ConfiguredMedia().value_or(platform::Media::A4);
}

// A value from the command line as a message may show it: control
// characters written as \xNN, so none reaches the terminal.
std::string Shown(const std::string& value) {
  std::string shown;
  for (const char c : value) {
    // Where char is signed, bytes from 0x80 up would be negative, pass for codes below 0x20 and be
    // escaped, which would break UTF-8 text. With the cast they go through unchanged, and byte
    // 0x1B becomes \x1b: 1 from the high four bits, b from the low four.
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x20 || code == 0x7F) {
      static constexpr char kHex[] = "0123456789abcdef";
      shown += std::string("\\x") + kHex[code >> 4] + kHex[code & 15];
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string EnvelopeSizeNames() {
  std::string names;
  for (const EnvelopeSize& size : EnvelopeSizes()) names += (names.empty() ? "" : ", ") + std::string(size.name);
  return names;
}

}  // namespace

bool PrintEnvelope(const EnvelopeSize& size, const std::vector<std::string>& sender,
                   const std::vector<std::string>& recipient, std::string& error) {
  std::unique_ptr<platform::PrinterJob> job;
  // A null job means that opening failed. Each && chain stops at the first failing step, so
  // finish() is not reached after a failed draw or write.
  if (platform::PrinterTakesPages()) {
    job = platform::OpenPageJob(size.media, error);
    return job && job->drawPages({EnvelopePage(size, sender, recipient)}, error) && job->finish(error);
  }
  job = platform::OpenPrinterJob(error);
  return job && job->write(EnvelopeText(size, sender, recipient), error) && job->finish(error);
}

std::string LabelsRefused() {
  if (platform::PrinterTakesPages()) return "";
  return "labels need a printer that places text on the page: a PDF (pdf:FILE) or a CUPS queue, not a device or "
         "a file of text";
}

bool LabelRun::open(std::string& error) {
  if (std::string refused = LabelsRefused(); !refused.empty()) {
    error = refused;
    return false;
  }
  job_ = platform::OpenPageJob(platform::MediaName(sheet_.paper), error);
  return job_ != nullptr;
}

// Needs a successful open(), since job_ is used unchecked. The sheet is counted before it is
// drawn, so sheets() includes one that failed.
bool LabelRun::send(std::string& error) {
  ++sheets_;
  return job_->drawPages({pages_.page()}, error);
}

// Sends only when this address fills the sheet. With 8 labels to a sheet and start 7, the second
// address sends the first sheet, and a third waits on a new one until finish().
bool LabelRun::add(const std::vector<std::string>& address, std::string& error) {
  ++labels_;
  return !pages_.add(address) || send(error);
}

bool LabelRun::finish(std::string& error) {
  if (pages_.partlyFilled() && !send(error)) return false;
  const bool finished = job_->finish(error);
  // The job is released whether or not it finished well, so the run cannot take more labels
  // without another open().
  job_.reset();
  return finished;
}

int EnvelopesCommand(const PaperOptions& options, std::ostream& out, std::ostream& err) {
  if (int s = CheckSettings(err)) return s;
  const EnvelopeSize* size = options.size.empty() ? &DefaultEnvelopeSize(Paper()) : FindEnvelopeSize(options.size);
  if (size == nullptr) {
    err << "penwright: --size \"" << Shown(options.size) << "\": no such envelope size (known: " << EnvelopeSizeNames()
        << ")\n";
    return kExitBadInput;
  }
  ChosenRecipients chosen;
  if (int s = LoadChosenRecipients(options.recipients, options.all, chosen, err)) return s;
  const OutputAsPrinter output(options.output);
  const std::vector<std::string> sender = AddressBlock(chosen.sender);
  TextConverter names;
  int status = kExitOk;
  // Declared after the output guard and so destroyed before it, while PENWRIGHT_PRINTER still
  // holds the --output value.
  platform::PrinterRun run;
  for (int n : chosen.numbers) {
    const std::vector<std::string> address = AddressBlock(chosen.record(n));
    if (address.empty()) {
      out << "recipient " << n << ": every field is empty, no envelope\n";
      // The larger status wins, so an empty record cannot lower one already set by a printer
      // failure.
      status = std::max(status, kExitBadInput);
      continue;
    }
    // Asked again for each envelope: a printer that becomes ready midway still gets the remaining
    // ones, and every skipped recipient has a line in the report.
    if (const platform::PrinterReport report = platform::QueryPrinter(1); report.status != kReadyStatus) {
      err << "penwright: printer not ready: " << report.reason << "\n";
      out << Who(chosen, n, names) << ": printer not ready, no envelope\n";
      status = kExitFileError;
      continue;
    }
    if (std::string error; !PrintEnvelope(*size, sender, address, error)) {
      out << Who(chosen, n, names) << ": envelope not printed: " << error << "\n";
      status = kExitFileError;
      continue;
    }
    out << Who(chosen, n, names) << ": envelope printed\n";
  }
  if (std::string error; !run.finish(error)) {
    err << "penwright: " << error << "\n";
    status = kExitFileError;
  }
  return status;
}

int LabelsCommand(const PaperOptions& options, std::ostream& out, std::ostream& err) {
  if (int s = CheckSettings(err)) return s;
  const LabelSheet* sheet = options.sheet.empty() ? &DefaultLabelSheet(Paper()) : FindLabelSheet(options.sheet);
  if (sheet == nullptr) {
    err << "penwright: --sheet \"" << Shown(options.sheet) << "\": no such label sheet (known: " << LabelSheetNames()
        << ")\n";
    return kExitBadInput;
  }
  if (options.start < 1 || options.start > sheet->labels()) {
    err << "penwright: --start " << options.start << ": a sheet " << sheet->name << " has labels 1 to "
        << sheet->labels() << "\n";
    return kExitBadInput;
  }
  ChosenRecipients chosen;
  if (int s = LoadChosenRecipients(options.recipients, options.all, chosen, err)) return s;
  const OutputAsPrinter output(options.output);
  platform::PrinterRun run;
  if (const platform::PrinterReport report = platform::QueryPrinter(1); report.status != kReadyStatus) {
    err << "penwright: printer not ready: " << report.reason << "\n";
    return kExitFileError;
  }
  // LabelRun::open() makes the same test, but its failure would end below as kExitFileError;
  // asking here reports an unsuitable target as bad input.
  if (std::string refused = LabelsRefused(); !refused.empty()) {
    err << "penwright: " << refused << "\n";
    return kExitBadInput;
  }
  int status = kExitOk;
  LabelRun labels(*sheet, options.start);
  std::string error;
  bool sent = labels.open(error);
  for (std::size_t k = 0; sent && k < chosen.numbers.size(); ++k) {
    const int n = chosen.numbers[k];
    const std::vector<std::string> address = AddressBlock(chosen.record(n));
    if (address.empty()) {
      out << "recipient " << n << ": every field is empty, no label\n";
      status = kExitBadInput;
      continue;
    }
    sent = labels.add(address, error);
  }
  // The job is finished before the run, and neither is tried after an earlier failure, so error
  // still holds the first reason when it is printed.
  sent = sent && labels.finish(error) && run.finish(error);
  if (!sent) {
    err << "penwright: labels not printed: " << error << "\n";
    return kExitFileError;
  }
  out << labels.labels() << (labels.labels() == 1 ? " label" : " labels") << " printed on " << labels.sheets()
      << (labels.sheets() == 1 ? " sheet" : " sheets") << " " << sheet->name << "\n";
  return status;
}
