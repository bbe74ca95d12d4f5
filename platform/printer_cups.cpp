/*
 * Asks a CUPS scheduler about a queue and sends it print jobs, over connections opened here with a
 * timeout. A status question opens a short-lived connection, turns the printer's IPP attributes
 * into a queue state and drops the connection again. A job keeps its connection from creation
 * until it is finished or withdrawn, because the document is streamed over it piece by piece. The
 * session object holds just a queue name and a charset, so each status call and each letter looks
 * the queue up afresh. Error texts come from CUPS's last-error state and have to be read before
 * another CUPS call replaces it.
 */
#include "platform/printer_cups.h"

#include <cups/cups.h>

#include <algorithm>
#include <memory>

#include "platform/printer_port.h"
#include "platform/printer_sigpipe.h"

namespace platform {
namespace {

// A job may wait on a busy scheduler longer than a status question, but not forever.
constexpr int kCupsJobMs = 30000;

// Lines per inch that fit a 66-line page on one Letter or A4 sheet.
constexpr const char* kLinesPerInch = "6.61";

struct HttpClose {
  void operator()(http_t* http) const { httpClose(http); }
};
using Http = std::unique_ptr<http_t, HttpClose>;

struct IppDelete {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppDelete>;

// The count of 1 fits what FindDest returns: a single destination, not an array of them.
struct DestFree {
  void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
using Dest = std::unique_ptr<cups_dest_t, DestFree>;

struct InfoFree {
  void operator()(cups_dinfo_t* info) const { cupsFreeDestInfo(info); }
};
using DestInfo = std::unique_ptr<cups_dinfo_t, InfoFree>;

// CUPS calls this when a wait on the connection times out; returning 0 abandons the operation,
// while nonzero would go on waiting.
int GiveUp(http_t*, void*) { return 0; }

// Our own connection: a frozen scheduler costs at most the timeout per wait.
Http Connect(int timeoutMs) {
  cupsSetServer(nullptr);  // follow CUPS_SERVER and client.conf as they are now
  Http http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                         timeoutMs, nullptr));
  // The connect call takes milliseconds but this one takes seconds, so 2000 becomes 2.0; dividing
  // by 1000.0 keeps fractions of a second.
  if (http) httpSetTimeout(http.get(), timeoutMs / 1000.0, GiveUp, nullptr);
  return http;
}

// Call it directly after the call that failed: a later CUPS request overwrites the text.
std::string LastError() {
  const char* text = cupsLastErrorString();
  return text != nullptr && *text != '\0' ? text : "no answer from the print system";
}

// IPP numbers its success codes lowest, so one comparison covers plain success and success with
// remarks.
bool Succeeded(ipp_status_t status) { return status <= IPP_STATUS_OK_EVENTS_COMPLETE; }

// Null means that no response came; a response may still carry an IPP error, so the caller has to
// check its status code too. The request needs no freeing here, as cupsDoRequest does that.
Ipp AskPrinterAttributes(http_t* http, const std::string& name) {
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  char uri[HTTP_MAX_URI];
  // Coding all parts escapes characters in the queue name that a URI cannot hold, such as a space.
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                   "/printers/%s", name.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  static const char* const kWanted[] = {"printer-state", "printer-state-reasons",
                                        "printer-is-accepting-jobs"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr,
                kWanted);
  return Ipp(cupsDoRequest(http, request, "/"));
}

// Expects a successful response. An attribute the scheduler left out keeps the default of
// CupsQueueState.
CupsQueueState ReadQueue(ipp_t* response) {
  CupsQueueState queue;
  queue.answered = true;
  queue.found = true;
  if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM)) {
    queue.state = ippGetInteger(a, 0);
  }
  if (ipp_attribute_t* a =
          ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN)) {
    queue.accepting = ippGetBoolean(a, 0) != 0;
  }
  if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD)) {
    for (int i = 0; i < ippGetCount(a); ++i) {
      if (const char* reason = ippGetString(a, i, nullptr)) queue.reasons.emplace_back(reason);
    }
  }
  return queue;
}

// The default destination as the user sees it (LPDEST, PRINTER, lpoptions, the server's).
Dest FindDest(http_t* http, const std::string& name) {
  return Dest(cupsGetNamedDest(http, name.empty() ? nullptr : name.c_str(), nullptr));
}

// The names of the scheduler's queues, sorted; empty when it does not say.
std::vector<std::string> QueueNames(http_t* http) {
  ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
  static const char* const kWanted[] = {"printer-name"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, nullptr, kWanted);
  const Ipp response(cupsDoRequest(http, request, "/"));
  std::vector<std::string> names;
  if (!response) return names;
  // The response has one printer-name per queue; each further find resumes after the previous hit
  // in the same response.
  for (ipp_attribute_t* a = ippFindAttribute(response.get(), "printer-name", IPP_TAG_NAME); a != nullptr;
       a = ippFindNextAttribute(response.get(), "printer-name", IPP_TAG_NAME))
    if (const char* name = ippGetString(a, 0, nullptr)) names.emplace_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

// Tells "there is no default destination" from "the scheduler is silent" after a lookup returned
// null: not-found is an answer as well. It reads the last status, so nothing may come between it
// and the lookup.
bool SchedulerAnswered() {
  const ipp_status_t status = cupsLastError();
  return Succeeded(status) || status == IPP_STATUS_ERROR_NOT_FOUND;
}

class CupsJob final : public PrinterJob {
 public:
  CupsJob(Http http, Dest dest, DestInfo info, int jobId, PrinterCharset charset)
      : http_(std::move(http)), dest_(std::move(dest)), info_(std::move(info)), jobId_(jobId), charset_(charset) {}
  CupsJob(const CupsJob&) = delete;
  CupsJob& operator=(const CupsJob&) = delete;

  // A letter that was not finished is withdrawn, not printed in part.
  ~CupsJob() override {
    if (done_) return;
    const SigpipeGuard guard;
    // This connection may be in the middle of sending a document and cannot carry another request,
    // so it is closed first. The cancel goes over a new one with the short status timeout instead
    // of the job's 30 seconds.
    http_.reset();
    if (Http http = Connect(kCupsAnswerMs)) cupsCancelDestJob(http.get(), dest_.get(), jobId_);
  }

  bool write(std::string_view cp437, std::string& error) override {
    const SigpipeGuard guard;
    const std::string_view bytes = Encoded(cp437, charset_, scratch_);
    // CONTINUE means the server is still taking document data; any other status ends the letter.
    if (cupsWriteRequestData(http_.get(), bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE) {
      error = "printing to " + std::string(dest_->name) + ": " + LastError();
      return false;
    }
    return true;
  }

  bool finish(std::string& error) override {
    const SigpipeGuard guard;
    const ipp_status_t status = cupsFinishDestDocument(http_.get(), dest_.get(), info_.get());
    if (!Succeeded(status)) {
      error = "printing to " + std::string(dest_->name) + ": " + LastError();
      return false;
    }
    // Set only after CUPS confirmed the document, so a failed finish still leads the destructor to
    // cancel the job.
    done_ = true;
    return true;
  }

 private:
  Http http_;
  Dest dest_;
  DestInfo info_;
  int jobId_;
  PrinterCharset charset_;
  std::string scratch_;
  bool done_ = false;
};

class CupsTarget final : public PrinterSession {
 public:
  CupsTarget(std::string name, PrinterCharset charset) : name_(std::move(name)), charset_(charset) {}

  PrinterReport status() override {
    ShowScreenBeforeBlocking();
    const CupsQuery query = QueryCupsQueue(name_);
    if (query.queue.answered && !query.queue.found && !name_.empty())
      return {CupsStatusByte(query.queue), NoSuchQueueReason(name_, query.queues)};
    return {CupsStatusByte(query.queue), CupsNotReadyReason(query.queue, !name_.empty())};
  }
  std::unique_ptr<PrinterJob> openJob(std::string& error) override {
    ShowScreenBeforeBlocking();
    return OpenCupsJob(name_, error, charset_, PrinterJobTitle());
  }
  // Nothing is held back between letters: each job completes itself in its own finish.
  bool finish(std::string&) override { return true; }

 private:
  std::string name_;
  PrinterCharset charset_;
};

}  // namespace

CupsQuery QueryCupsQueue(const std::string& name, int timeoutMs) {
  // Declared first and so destroyed last: the connection is closed while the guard is still in
  // force.
  const SigpipeGuard guard;
  CupsQuery result;
  const Http http = Connect(timeoutMs);
  if (!http) return result;
  result.name = name;
  if (result.name.empty()) {
    const Dest dest = FindDest(http.get(), "");
    if (!dest) {
      result.queue.answered = SchedulerAnswered();
      return result;
    }
    result.name = dest->name;
  }
  const Ipp response = AskPrinterAttributes(http.get(), result.name);
  if (response && Succeeded(ippGetStatusCode(response.get()))) {
    result.queue = ReadQueue(response.get());
  } else {
    // An error response still proves that the scheduler is there. The list of queues is fetched
    // only for a name the caller gave, since it serves to point out a mistyped one.
    result.queue.answered = response != nullptr;
    if (result.queue.answered && !name.empty()) result.queues = QueueNames(http.get());
  }
  return result;
}

std::string NoSuchQueueReason(const std::string& name, const std::vector<std::string>& queues) {
  std::string reason = "no such queue \"" + name + "\"";
  if (queues.empty()) return reason + " (CUPS has no queues)";
  reason += " (queues: ";
  for (std::size_t i = 0; i < queues.size(); ++i) reason += (i == 0 ? "" : ", ") + queues[i];
  return reason + ")";
}

const char* CupsDocumentFormat(PrinterCharset charset) {
  return charset == PrinterCharset::Utf8 ? "text/plain;charset=utf-8" : "text/plain";
}

std::unique_ptr<PrinterSession> OpenCupsTarget(const std::string& name, PrinterCharset charset) {
  return std::make_unique<CupsTarget>(name, charset);
}

std::unique_ptr<PrinterJob> OpenCupsJob(const std::string& name, std::string& error, PrinterCharset charset,
                                        const std::string& title) {
  const SigpipeGuard guard;
  Http http = Connect(kCupsJobMs);
  if (!http) {
    error = "cannot reach the print system at " + std::string(cupsServer()) + ": " + LastError();
    return nullptr;
  }
  Dest dest = FindDest(http.get(), name);
  if (!dest) {
    error = (name.empty() ? std::string("no default printer") : "no printer " + name) + ": " +
            LastError();
    return nullptr;
  }
  // Copied because dest is moved into the job below, while the last error message still needs the
  // name.
  const std::string queue = dest->name;
  DestInfo info(cupsCopyDestInfo(http.get(), dest.get()));
  if (!info) {
    error = "printer " + queue + ": " + LastError();
    return nullptr;
  }
  cups_option_t* options = nullptr;
  // Starting from a count of 0 and a null array makes a new option list. At 6.61 lines per inch,
  // 66 lines take just under 10 inches, which leaves about an inch of an 11-inch Letter sheet for
  // margins.
  int count = cupsAddOption("lpi", kLinesPerInch, 0, &options);
  int jobId = 0;
  const ipp_status_t created = cupsCreateDestJob(http.get(), dest.get(), info.get(), &jobId,
                                                 title.c_str(), count, options);
  if (!Succeeded(created)) {
    cupsFreeOptions(count, options);
    error = "printer " + queue + ": " + LastError();
    return nullptr;
  }
  // The final 1 marks this as the job's last document, so the job is complete once the document
  // ends.
  const http_status_t started = cupsStartDestDocument(http.get(), dest.get(), info.get(), jobId,
                                                      "letter", CupsDocumentFormat(charset), count, options, 1);
  cupsFreeOptions(count, options);
  // Built before the start is checked: the job already exists in the scheduler, and from here on
  // the destructor cancels it on failure. The error text below is taken before that cancel can
  // replace it.
  auto job = std::make_unique<CupsJob>(std::move(http), std::move(dest), std::move(info), jobId, charset);
  if (started != HTTP_STATUS_CONTINUE) {
    error = "printer " + queue + ": " + LastError();
    return nullptr;  // the job withdraws itself
  }
  return job;
}

}  // namespace platform
