/*
 * Asks CUPS about queues and sends letters or drawn pages to them as jobs. Every job is created on
 * the scheduler first, then gets one document that is started, written and finished; a CreatedJob
 * destroyed before that succeeds cancels itself. Text letters are streamed as they are written,
 * while PDF jobs collect their content and send it in finish. All calls go through the Cups()
 * table, which aborts if the library did not load, so the entry points check CupsLibraryProblem()
 * before anything else.
 */
#include "platform/printers/internal/printer_cups.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/printers/internal/print_libraries.h"
#include "platform/printers/pdf_pages.h"
#include "platform/printers/printer_media.h"
#include "platform/printers/printer_port.h"
#include "platform/printers/printer_sigpipe.h"

namespace platform {
namespace {

// A job may wait on a busy scheduler longer than a status question, but not forever.
constexpr int kCupsJobMs = 30000;

// Lines per inch that fit a 66-line page on one Letter or A4 sheet.
constexpr const char* kLinesPerInch = "6.61";

// ---- Asking the scheduler ---------------------------------------------------

struct HttpClose {
  // This and the deleters below call through the library table, so the handles can exist only
  // after the library has loaded. unique_ptr skips the deleter for a null handle.
  void operator()(http_t* http) const { Cups().httpClose(http); }
};
using Http = std::unique_ptr<http_t, HttpClose>;

struct IppDelete {
  void operator()(ipp_t* ipp) const { Cups().ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppDelete>;

struct DestFree {
  // The count of 1 frees a single destination, which is what cupsGetNamedDest returns, not an
  // array of them.
  void operator()(cups_dest_t* dest) const { Cups().cupsFreeDests(1, dest); }
};
using Dest = std::unique_ptr<cups_dest_t, DestFree>;

struct InfoFree {
  void operator()(cups_dinfo_t* info) const { Cups().cupsFreeDestInfo(info); }
};
using DestInfo = std::unique_ptr<cups_dinfo_t, InfoFree>;

// Called by libcups when a wait times out; returning 0 ends the wait with an error, where a
// nonzero value would go on waiting.
int GiveUp(http_t*, void*) { return 0; }

// Our own connection: a frozen scheduler costs at most the timeout per wait.
Http Connect(int timeoutMs) {
  Cups().cupsSetServer(nullptr);  // follow CUPS_SERVER and client.conf as they are now
  Http http(Cups().httpConnect2(Cups().cupsServer(), Cups().ippPort(), nullptr, AF_UNSPEC, Cups().cupsEncryption(), 1,
                         timeoutMs, nullptr));
  // httpConnect2 takes milliseconds but httpSetTimeout takes seconds, so 30000 becomes 30.0. The
  // first limits connecting, the second each later wait on the connection.
  if (http) Cups().httpSetTimeout(http.get(), timeoutMs / 1000.0, GiveUp, nullptr);
  return http;
}

// Reads the error CUPS kept from its latest call, so it has to be asked before another CUPS call
// replaces it.
std::string LastError() {
  const char* text = Cups().cupsLastErrorString();
  return text != nullptr && *text != '\0' ? text : "no answer from the print system";
}

// The IPP success codes are numbered below the error codes, so this also accepts successes with a
// remark, such as ignored or substituted attributes.
bool Succeeded(ipp_status_t status) { return status <= IPP_STATUS_OK_EVENTS_COMPLETE; }

// Returns the scheduler's response, or null if there was none. A response may still carry an error
// status, which the caller must check before reading attributes.
Ipp AskPrinterAttributes(http_t* http, const std::string& name) {
  ipp_t* request = Cups().ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  char uri[HTTP_MAX_URI];
  // The assembling call percent-encodes the queue name, so a name with a space or other special
  // character still makes a valid URI.
  Cups().httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", Cups().ippPort(),
                   "/printers/%s", name.c_str());
  Cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  static const char* const kWanted[] = {"printer-state", "printer-state-reasons",
                                        "printer-is-accepting-jobs"};
  Cups().ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr,
                kWanted);
  // cupsDoRequest frees the request whether or not it succeeds, so the request is a plain pointer
  // and only the response is owned here.
  return Ipp(Cups().cupsDoRequest(http, request, "/"));
}

// Expects a successful response, and so marks the queue answered and found at once. An attribute
// the response lacks leaves its field at the CupsQueueState default.
CupsQueueState ReadQueue(ipp_t* response) {
  CupsQueueState queue;
  queue.answered = true;
  queue.found = true;
  if (ipp_attribute_t* a = Cups().ippFindAttribute(response, "printer-state", IPP_TAG_ENUM)) {
    queue.state = Cups().ippGetInteger(a, 0);
  }
  if (ipp_attribute_t* a =
          Cups().ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN)) {
    queue.accepting = Cups().ippGetBoolean(a, 0) != 0;
  }
  if (ipp_attribute_t* a = Cups().ippFindAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD)) {
    for (int i = 0; i < Cups().ippGetCount(a); ++i) {
      if (const char* reason = Cups().ippGetString(a, i, nullptr)) queue.reasons.emplace_back(reason);
    }
  }
  return queue;
}

// The default destination as the user sees it (LPDEST, PRINTER, lpoptions, the server's).
Dest FindDest(http_t* http, const std::string& name) {
  return Dest(Cups().cupsGetNamedDest(http, name.empty() ? nullptr : name.c_str(), nullptr));
}

// The names of the scheduler's queues, sorted; empty when it does not say.
std::vector<std::string> QueueNames(http_t* http) {
  ipp_t* request = Cups().ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
  static const char* const kWanted[] = {"printer-name"};
  Cups().ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, nullptr, kWanted);
  const Ipp response(Cups().cupsDoRequest(http, request, "/"));
  std::vector<std::string> names;
  if (!response) return names;
  // The response holds one group of attributes for each queue, so the search goes on from match to
  // match and takes the single name in each.
  for (ipp_attribute_t* a = Cups().ippFindAttribute(response.get(), "printer-name", IPP_TAG_NAME); a != nullptr;
       a = Cups().ippFindNextAttribute(response.get(), "printer-name", IPP_TAG_NAME))
    if (const char* name = Cups().ippGetString(a, 0, nullptr)) names.emplace_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

// Tells a scheduler that replied from one that did not, after a lookup came back empty: "not
// found" is a real answer, while a connection error is not.
bool SchedulerAnswered() {
  const ipp_status_t status = Cups().cupsLastError();
  return Succeeded(status) || status == IPP_STATUS_ERROR_NOT_FOUND;
}

// ---- Jobs on the scheduler --------------------------------------------------

// A job created on the scheduler; withdrawn unless it was finished.
struct CreatedJob {
  // Members are destroyed in reverse order, so the connection outlives the destination and its
  // info.
  Http http;
  Dest dest;
  DestInfo info;
  int jobId = 0;
  // Set only by FinishDocument once the scheduler has accepted the whole document; until then the
  // destructor cancels the job.
  bool done = false;

  CreatedJob() = default;
  // Moving empties the source's dest, so the destructor of the moved-from job returns early and
  // does not cancel the job now held elsewhere.
  CreatedJob(CreatedJob&&) = default;
  ~CreatedJob() {
    if (done || !dest) return;
    const SigpipeGuard guard;
    // The old connection may be stopped in the middle of a document, so it is closed and the
    // cancel goes over a new one. If the scheduler cannot be reached again, the job is left as it
    // is.
    http.reset();
    if (Http again = Connect(kCupsAnswerMs)) Cups().cupsCancelDestJob(again.get(), dest.get(), jobId);
  }
  // Needs dest to be set, since the message names the queue; callers that drop dest build the
  // message first.
  std::string failed(const char* what) const {
    return std::string(what) + " " + std::string(dest->name) + ": " + LastError();
  }
};

// Options of a job, given both when it is created and with its document.
class JobOptions {
 public:
  JobOptions() = default;
  // Calls through the library table even when no option was added, so a JobOptions may be made
  // only after the library check has passed.
  ~JobOptions() { Cups().cupsFreeOptions(count_, options_); }
  // A copy would free the same option array a second time.
  JobOptions(const JobOptions&) = delete;
  JobOptions& operator=(const JobOptions&) = delete;
  void add(const char* name, const std::string& value) {
    // cupsAddOption may move the array and returns the new count, so both the pointer and the
    // count are updated on each call.
    count_ = Cups().cupsAddOption(name, value.c_str(), count_, &options_);
  }
  int count() const { return count_; }
  cups_option_t* options() const { return options_; }

 private:
  int count_ = 0;
  cups_option_t* options_ = nullptr;
};

// A new job on queue `name` (empty: the default destination); no value with `error` set.
std::optional<CreatedJob> CreateJob(const std::string& name, const JobOptions& options, std::string& error) {
  // Connects, finds the destination, copies its info and creates the job, in that order, as each
  // step needs the one before. The document is not started here.
  const SigpipeGuard guard;
  CreatedJob job;
  job.http = Connect(kCupsJobMs);
  if (!job.http) {
    error = "cannot reach the print system at " + std::string(Cups().cupsServer()) + ": " + LastError();
    return std::nullopt;
  }
  job.dest = FindDest(job.http.get(), name);
  if (!job.dest) {
    error = (name.empty() ? std::string("no default printer") : "no printer " + name) + ": " + LastError();
    return std::nullopt;
  }
  job.info = DestInfo(Cups().cupsCopyDestInfo(job.http.get(), job.dest.get()));
  if (!job.info) {
    error = job.failed("printer");
    // No job exists on the scheduler yet, so dropping dest keeps the destructor from sending a
    // cancel. It comes after the message, which reads the queue name from it.
    job.dest.reset();
    return std::nullopt;
  }
  const ipp_status_t created = Cups().cupsCreateDestJob(job.http.get(), job.dest.get(), job.info.get(), &job.jobId,
                                                 PrinterJobTitle().c_str(), options.count(), options.options());
  if (!Succeeded(created)) {
    error = job.failed("printer");
    job.dest.reset();
    return std::nullopt;
  }
  return job;
}

bool StartDocument(CreatedJob& job, const char* format, const JobOptions& options, std::string& error) {
  // The last argument, 1, marks this as the job's only document, so the scheduler can print once
  // it is finished. HTTP_STATUS_CONTINUE means it is ready to take the data.
  const http_status_t started = Cups().cupsStartDestDocument(job.http.get(), job.dest.get(), job.info.get(), job.jobId,
                                                      "letter", format, options.count(), options.options(), 1);
  if (started == HTTP_STATUS_CONTINUE) return true;
  error = job.failed("printer");
  return false;
}

// Closes the document and reads the scheduler's verdict. On failure done stays false, so the job
// is cancelled when its owner is destroyed.
bool FinishDocument(CreatedJob& job, std::string& error) {
  const ipp_status_t status = Cups().cupsFinishDestDocument(job.http.get(), job.dest.get(), job.info.get());
  if (!Succeeded(status)) {
    error = job.failed("printing to");
    return false;
  }
  job.done = true;
  return true;
}

// Sends one piece of the started document; it may be called many times between StartDocument and
// FinishDocument.
bool WriteDocument(CreatedJob& job, std::string_view bytes, std::string& error) {
  if (Cups().cupsWriteRequestData(job.http.get(), bytes.data(), bytes.size()) == HTTP_STATUS_CONTINUE) return true;
  error = job.failed("printing to");
  return false;
}

// ---- The letters a print run sends ------------------------------------------

// A letter as text, sent as it is written.
class CupsJob final : public PrinterJob {
 public:
  CupsJob(CreatedJob job, PrinterCharset charset) : job_(std::move(job)), charset_(charset) {}

  bool write(std::string_view cp437, std::string& error) override {
    const SigpipeGuard guard;
    // The bytes are converted to the same charset that OpenCupsJob named in the document format,
    // so the two must stay in step.
    return WriteDocument(job_, Encoded(cp437, charset_, scratch_), error);
  }
  bool finish(std::string& error) override {
    const SigpipeGuard guard;
    return FinishDocument(job_, error);
  }

 private:
  CreatedJob job_;
  PrinterCharset charset_;
  std::string scratch_;
};

// A letter, or pages, drawn as a PDF and sent whole when the job finishes.
class CupsPdfJob final : public PrinterJob {
 public:
  CupsPdfJob(CreatedJob job, Media media) : job_(std::move(job)), media_(media) {}

  bool write(std::string_view cp437, std::string&) override {
    // The text is kept in code page 437 as it came, with no conversion here; nothing reaches the
    // scheduler before finish.
    text_.append(cp437);
    return true;
  }
  bool drawPages(const std::vector<PaperPage>& pages, std::string&) override {
    // The pages are copied, so the caller need not keep them until finish. Several calls add up in
    // order.
    pages_.insert(pages_.end(), pages.begin(), pages.end());
    return true;
  }
  // Draws the whole PDF in memory before starting the document, so a drawing failure sends no data
  // and the created job is withdrawn with this object. Letter text comes first and the collected
  // pages after it, whatever order they were handed over in.
  bool finish(std::string& error) override {
    std::string pdf;
    PdfPages drawing([&pdf](std::string_view bytes) {
      pdf.append(bytes);
      return 0;
    });
    drawing.letterPages(text_, media_);
    for (const PaperPage& page : pages_) drawing.page(page);
    if (std::string reason = drawing.finish(); !reason.empty()) {
      error = "the PDF for " + std::string(job_.dest->name) + ": " + reason;
      return false;
    }
    const SigpipeGuard guard;
    // The media option was already given when the job was created, so the document adds none.
    const JobOptions none;
    // The chain stops at the first step that fails, and that step has set error.
    return StartDocument(job_, "application/pdf", none, error) && WriteDocument(job_, pdf, error) &&
           FinishDocument(job_, error);
  }

 private:
  CreatedJob job_;
  Media media_;
  std::string text_;
  std::vector<PaperPage> pages_;
};

std::unique_ptr<PrinterJob> OpenCupsPdfJob(const std::string& name, const std::string& media, Media letterMedia,
                                           std::string& error) {
  // Checked before JobOptions is made, because its destructor and everything below call through
  // the library table. The string media goes to the scheduler, while letterMedia is the sheet used
  // to draw letter text.
  if (std::string missing = CupsLibraryProblem(); !missing.empty()) {
    error = std::move(missing);
    return nullptr;
  }
  JobOptions options;
  options.add("media", media);
  std::optional<CreatedJob> job = CreateJob(name, options, error);
  if (!job) return nullptr;
  return std::make_unique<CupsPdfJob>(std::move(*job), letterMedia);
}

class CupsTarget final : public PrinterSession {
 public:
  CupsTarget(std::string name, PrinterCharset charset) : name_(std::move(name)), charset_(charset) {}

  PrinterReport status() override {
    if (std::string missing = CupsLibraryProblem(); !missing.empty()) return {kPrinterMissing, std::move(missing)};
    ShowScreenBeforeBlocking();
    const CupsQuery query = QueryCupsQueue(name_);
    // Only a queue asked for by name gets the list of existing queues in its reason; a missing
    // default destination is explained by CupsNotReadyReason.
    if (query.queue.answered && !query.queue.found && !name_.empty())
      return {CupsStatusByte(query.queue), NoSuchQueueReason(name_, query.queues)};
    return {CupsStatusByte(query.queue), CupsNotReadyReason(query.queue, !name_.empty())};
  }
  std::unique_ptr<PrinterJob> openJob(std::string& error) override {
    ShowScreenBeforeBlocking();
    // Only a format of pdf takes the drawing path. An empty result, for a value that is not
    // recognised, differs from Pdf as well and so prints as text.
    if (ConfiguredCupsFormat() != CupsFormat::Pdf) return OpenCupsJob(name_, error, charset_);
    std::string problem;
    const std::optional<Media> media = ConfiguredMedia(&problem);
    if (!media) {
      error = problem;
      return nullptr;
    }
    return OpenCupsPdfJob(name_, MediaName(*media), *media, error);
  }
  // Nothing is held back for the end of the run, as each job is sent by its own finish.
  bool finish(std::string&) override { return true; }
  bool takesPages() override { return true; }
  std::unique_ptr<PrinterJob> openPageJob(const std::string& media, std::string& error) override {
    ShowScreenBeforeBlocking();
    // The media name is passed on as the caller gave it. A4 applies only to letter text written to
    // this job, not to its drawn pages.
    return OpenCupsPdfJob(name_, media, Media::A4, error);
  }

 private:
  std::string name_;
  PrinterCharset charset_;
};

}  // namespace

// ---- Queues, targets and jobs for the printer port --------------------------

CupsQuery QueryCupsQueue(const std::string& name, int timeoutMs) {
  // Each early return hands back what is known so far. With no library or no connection the queue
  // keeps its default state and the name stays empty.
  CupsQuery result;
  if (!CupsLibraryProblem().empty()) return result;  // no answer
  const SigpipeGuard guard;
  const Http http = Connect(timeoutMs);
  if (!http) return result;
  result.name = name;
  if (result.name.empty()) {
    const Dest dest = FindDest(http.get(), "");
    if (!dest) {
      // Without a default destination, answered separates a scheduler that has none from one that
      // never replied.
      result.queue.answered = SchedulerAnswered();
      return result;
    }
    result.name = dest->name;
  }
  const Ipp response = AskPrinterAttributes(http.get(), result.name);
  if (response && Succeeded(Cups().ippGetStatusCode(response.get()))) {
    result.queue = ReadQueue(response.get());
  } else {
    // An error response still counts as an answer, but found is not set. For a named queue the
    // existing names are then fetched over the same connection, ready for NoSuchQueueReason.
    result.queue.answered = response != nullptr;
    if (result.queue.answered && !name.empty()) result.queues = QueueNames(http.get());
  }
  return result;
}

// For example, name "lp" with queues "a" and "b" gives: no such queue "lp" (queues: a, b).
std::string NoSuchQueueReason(const std::string& name, const std::vector<std::string>& queues) {
  std::string reason = "no such queue \"" + name + "\"";
  if (queues.empty()) return reason + " (CUPS has no queues)";
  reason += " (queues: ";
  for (std::size_t i = 0; i < queues.size(); ++i) reason += (i == 0 ? "" : ", ") + queues[i];
  return reason + ")";
}

// The charset is named only for UTF-8; any other charset is sent as plain text/plain.
const char* CupsDocumentFormat(PrinterCharset charset) {
  return charset == PrinterCharset::Utf8 ? "text/plain;charset=utf-8" : "text/plain";
}

std::unique_ptr<PrinterSession> OpenCupsTarget(const std::string& name, PrinterCharset charset) {
  return std::make_unique<CupsTarget>(name, charset);
}

std::unique_ptr<PrinterJob> OpenCupsJob(const std::string& name, std::string& error, PrinterCharset charset) {
  if (std::string missing = CupsLibraryProblem(); !missing.empty()) {
    error = std::move(missing);
    return nullptr;
  }
  // The same options go to both CreateJob and StartDocument, so the line spacing is given for the
  // job and for its document.
  JobOptions options;
  options.add("lpi", kLinesPerInch);
  std::optional<CreatedJob> job = CreateJob(name, options, error);
  if (!job) return nullptr;
  // CreateJob's own guard ended when it returned, so starting the document needs another.
  const SigpipeGuard guard;
  if (!StartDocument(*job, CupsDocumentFormat(charset), options, error)) return nullptr;  // the job withdraws itself
  return std::make_unique<CupsJob>(std::move(*job), charset);
}

// Unset, empty and "text" all mean text, and case is ignored, so "PDF" works too. Any other value
// gives no format, and fills problem if the caller passed one.
std::optional<CupsFormat> ConfiguredCupsFormat(std::string* problem) {
  const char* value = std::getenv("PENWRIGHT_CUPS_FORMAT");
  if (value == nullptr || *value == '\0' || ::strcasecmp(value, "text") == 0) return CupsFormat::Text;
  if (::strcasecmp(value, "pdf") == 0) return CupsFormat::Pdf;
  if (problem != nullptr)
    *problem = "PENWRIGHT_CUPS_FORMAT=" + std::string(value) + " is not a format for the print system (use text or pdf)";
  return std::nullopt;
}

}  // namespace platform
