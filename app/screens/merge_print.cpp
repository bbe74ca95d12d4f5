#include "app/screens/merge_print.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

#include "app/commands/paper_command.h"
#include "app/merge/envelopes_labels.h"
#include "app/merge/merge.h"
#include "app/screens/deletion.h"
#include "app/screens/file_errors.h"
#include "app/screens/modal_boxes.h"
#include "app/screens/pick_list.h"
#include "app/screens/preview.h"
#include "app/screens/whole_screen.h"
#include "app/stores/error_texts.h"
#include "app/stores/letter_store.h"
#include "app/stores/recipient_store.h"
#include "app/stores/record_files.h"
#include "platform/keycodes.h"
#include "platform/pc.h"
#include "platform/printers/printer_media.h"
#include "platform/printers/printer_port.h"
#include "platform/printers/printer_write.h"
#include "platform/terminal/terminal_signals.h"
#include "platform/safe_file.h"
#include "services/mouse.h"
#include "services/printer_status.h"
#include "services/strings.h"

namespace {

constexpr int kReadyStatus = 16;
constexpr int kNotReadyWaitMs = 5000;
constexpr char kPrinterName[] = "lpt1:";
constexpr char kPrinting[] = "   PRINTING LETTER(S) ...";
constexpr char kNotReady[] = "   PRINTER NOT READY ...";
// A printer that takes no data this long is shown as not ready.
constexpr int kStallNoticeMs = 3000;
constexpr uint8_t kRightButton = 2;
constexpr int kInputLookMs = 50;

// ---- Stopping a run, waiting for a key --------------------------------------

// The user's way out of a run: ESC, a right click, or an ending signal held
// for the end of the run.
bool IsStopKey(const platform::Key& key) { return key.ch == platform::ch::Esc; }

// Whether the user has asked the run to stop since the last look. An ESC is
// taken from the keyboard; other keys stay where they are, in their order.
bool StopAsked() {
  platform::Pc& pc = platform::pc();
  if (platform::terminal_signals::HeldEnding() != 0) return true;
  if ((pc.mouse.buttons & kRightButton) != 0) {
    MouseWaitRelease();  // the release must not reach the screen after the run
    return true;
  }
  if (pc.keyboard.empty()) return false;
  std::vector<platform::Key> kept;
  bool stop = false;
  while (!pc.keyboard.empty()) {
    const platform::Key key = pc.keyboard.take();
    if (IsStopKey(key))
      stop = true;
    else
      kept.push_back(key);
  }
  pc.keyboard.refill(kept);
  return stop;
}

// Waits until the time is up or a key is pressed (the key is taken); true
// when that key, a right click or an ending signal asks the run to stop.
bool WaitForKeyOrTimeout(int ms) {
  platform::Pc& pc = platform::pc();
  const int64_t start = pc.monotonicMs();
  while (pc.monotonicMs() - start < ms) {
    if (platform::terminal_signals::HeldEnding() != 0) return true;
    if ((pc.mouse.buttons & kRightButton) != 0) {
      MouseWaitRelease();
      return true;
    }
    if (!pc.keyboard.empty()) return IsStopKey(pc.keyboard.take());
    pc.waitForInput(static_cast<int>(ms - (pc.monotonicMs() - start)));
  }
  return false;
}

// ---- The print run and the printer's box ------------------------------------

// What a print run keeps from letter to letter. The printer box stays up
// while its message and reason stay the same (nothing shows the screen
// before the run waits for something), and the merge's buffers are reused.
// Invariant: screen is the handle of the screen under the box while one is up.
struct PrintRunState {
  int screen = -1;
  const char* shown = nullptr;
  std::string shownReason;
  std::unique_ptr<LetterMerge> merge;
  std::string pages;
  std::string date;  // "<DATE>", worked out once for the run
  bool waitsForPrinter = false;  // the run's own stall handler is installed
  int printed = 0;       // letters the printer took whole
  bool stopped = false;  // the user stopped the run
  int64_t stallStart = 0;  // when the printer last stopped taking data
  int64_t lastLook = platform::pc().monotonicMs();  // when input was last read
};

// Letters may go out faster than anyone types: between letters input is
// read now and then, not before every letter.
bool StopAskedBetweenLetters(PrintRunState& run) {
  platform::Pc& pc = platform::pc();
  if (pc.monotonicMs() - run.lastLook >= kInputLookMs) {
    run.lastLook = pc.monotonicMs();
    pc.refreshInput();
  }
  return StopAsked();
}

constexpr int kReasonRow = 25;

// A reason too long for the row keeps its end, where the system says what went wrong.
std::string FitReason(const std::string& reason) {
  constexpr std::size_t kWidth = platform::kScreenCols;
  if (reason.size() <= kWidth) return reason;
  return "..." + reason.substr(reason.size() - (kWidth - 3));
}

void TakeDownPrinterBox(ScreenContext& ctx, PrintRunState& run) {
  if (run.screen < 0) return;
  RestoreWholeScreen(ctx, run.screen);
  run.screen = -1;
  run.shown = nullptr;
}

// The box with `message`, and on row 25 the reason the printer is not ready.
void ShowPrinterMessage(ScreenContext& ctx, PrintRunState& run, const char* message, const std::string& reason) {
  if (run.shown == message && run.shownReason == reason) return;
  TakeDownPrinterBox(ctx, run);
  run.screen = SaveWholeScreen(ctx);
  run.shown = message;
  run.shownReason = reason;
  ctx.TopRow = 11, ctx.BottomRow = 13, ctx.LeftCol = 20, ctx.RightCol = 60;
  DrawBox(ctx);
  ctx.TopRow = 12, ctx.LeftCol = 30;
  PrintAt(message, ctx);
  if (!reason.empty()) {
    ctx.TopRow = kReasonRow, ctx.LeftCol = 1;
    PrintAt(FitReason(reason), ctx);
  }
}

// While the printer takes no data: after a few seconds the not-ready
// message with the reason; ESC or a right click gives the letter up and
// stops the run.
bool KeepWaitingForPrinter(ScreenContext& ctx, PrintRunState& run, const std::string& reason, bool fresh) {
  platform::Pc& pc = platform::pc();
  if (fresh) run.stallStart = pc.monotonicMs();
  if (pc.monotonicMs() - run.stallStart >= kStallNoticeMs) ShowPrinterMessage(ctx, run, kNotReady, reason);
  pc.waitForInput(1);
  if (StopAsked()) run.stopped = true;
  return !run.stopped;
}

// ---- Sending the pages ------------------------------------------------------

// One job with the letter's pages, laid out by layOut(out) straight into
// the target's held-back bytes where it keeps them as they are. True when
// the printer took the letter. A printer that takes no data is waited for
// (by the run's own handler when it has one).
template <class Layout>
bool SendToPrinter(ScreenContext& ctx, PrintRunState& run, const Layout& layOut) {
  std::optional<platform::PrinterStallHandler> stall;
  if (!run.waitsForPrinter)
    stall.emplace([&](const std::string& reason, bool fresh) { return KeepWaitingForPrinter(ctx, run, reason, fresh); });
  std::string error;
  std::unique_ptr<platform::PrinterJob> job = platform::OpenPrinterJob(error);
  bool sent = job != nullptr;
  if (sent) {
    if (std::string* direct = job->collectedBytes()) {
      layOut(*direct);
    } else {
      run.pages.clear();
      layOut(run.pages);
      sent = job->write(run.pages, error);
    }
    sent = sent && job->finish(error);
  }
  if (!sent && !run.stopped) {
    TakeDownPrinterBox(ctx, run);  // the report stands on the screen as it was
    ReportFileError(ctx, kPrinterName, error);
  }
  return sent;
}

// Prints the pages layOut makes, or shows that the printer is not ready.
// Nothing is done once the user has asked the run to stop.
template <class Layout>
void PrintPagesInRun(ScreenContext& ctx, PrintRunState& run, const Layout& layOut) {
  if (run.stopped || (run.stopped = StopAskedBetweenLetters(run))) return;
  if (PrinterStatus(1) == kReadyStatus) {
    ShowPrinterMessage(ctx, run, kPrinting, "");
    if (SendToPrinter(ctx, run, layOut))
      ++run.printed;
    else
      run.lastLook = platform::pc().monotonicMs();  // the report read the input
  } else {
    ShowPrinterMessage(ctx, run, kNotReady, PrinterNotReadyReason());
    run.stopped = WaitForKeyOrTimeout(kNotReadyWaitMs);
    run.lastLook = platform::pc().monotonicMs();
  }
}

// "12 of 205 letters printed; 193 not printed"
std::string StoppedRunNotice(int printed, int total) {
  return std::to_string(printed) + " of " + std::to_string(total) + (total == 1 ? " letter" : " letters") +
         " printed; " + std::to_string(total - printed) + " not printed";
}

// A run that merges `letterLines`, dated today.
void StartMergeRun(PrintRunState& run, const std::vector<std::string>& letterLines) {
  run.merge = std::make_unique<LetterMerge>(letterLines);
  run.date = DateText(platform::pc().localTime());
}

void MergeLetterInRun(AppState& app, ScreenContext& ctx, PrintRunState& run) {
  PrintPagesInRun(ctx, run, [&](std::string& out) { run.merge->appendPages(app.recipient, app.sender, run.date, out); });
}

// Prints with send(error), or shows that the printer is not ready, as a
// letter of the run is printed.
template <class Send>
void PrintInRun(ScreenContext& ctx, PrintRunState& run, const Send& send) {
  if (PrinterStatus(1) == kReadyStatus) {
    ShowPrinterMessage(ctx, run, kPrinting, "");
    if (std::string error; !send(error)) {
      TakeDownPrinterBox(ctx, run);
      ReportFileError(ctx, kPrinterName, error);
    }
  } else {
    ShowPrinterMessage(ctx, run, kNotReady, PrinterNotReadyReason());
    WaitForKeyOrTimeout(kNotReadyWaitMs);
  }
}

// ---- Picking the letter -----------------------------------------------------

// The letter list; with `choice`, F3 and F4 choose envelopes or labels instead.
int SelectLetter(AppState& app, ScreenContext& ctx, const Array<int16_t>& tagged, PrintChoice* choice) {
  if (app.letterCount == 0) return 0;
  const int screen = SaveWholeScreen(ctx);
  PickOptions options;
  options.preview = [&](int letter) { PreviewLetter(app, ctx, tagged, letter); };
  if (choice != nullptr)
    options.exits = {{platform::scan::F3, "F3", " envelopes  "}, {platform::scan::F4, "F4", " labels  "}};
  PickResult pick = PickList(app, ctx, PickKind::Letters, "Select Letter To Print", 7, false, options);
  RestoreWholeScreen(ctx, screen);
  if (pick.cancelled) {
    ctx.CharOrRow = platform::ch::Esc;
    return 0;
  }
  if (choice != nullptr)
    *choice = pick.exitScan == platform::scan::F3   ? PrintChoice::Envelopes
              : pick.exitScan == platform::scan::F4 ? PrintChoice::Labels
                                                    : PrintChoice::Letter;
  return pick.chosen;
}

}  // namespace

// ---- The print flow ---------------------------------------------------------

void PrintMerged(ScreenContext& ctx, const std::vector<std::string>& lines) {
  PrintRunState run;
  PrintPagesInRun(ctx, run, [&lines](std::string& out) { AppendPrintedPages(lines, out); });
  TakeDownPrinterBox(ctx, run);
}

void MergeLetter(AppState& app, ScreenContext& ctx, const std::vector<std::string>& letterLines) {
  PrintRunState run;
  StartMergeRun(run, letterLines);
  MergeLetterInRun(app, ctx, run);
  TakeDownPrinterBox(ctx, run);
}

void PrintTagged(AppState& app, ScreenContext& ctx, const Array<int16_t>& tagged, int letterNumber) {
  if (app.letterCount == 0) return;
  LetterIndexRecord letter;
  if (const FileOutcome read = ReadLetterIndex(letterNumber, letter); !read.ok()) return ReportIfFailed(ctx, read);
  app.letter = letter;
  std::vector<std::string> letterLines;
  if (!ReadLetterLines(app.letter, ctx, letterLines)) return;
  std::string recipients;
  if (app.recipientCount > 0) {
    if (int readError = ReadRecords(kRecipientFile, kPersonRecordSize, app.recipientCount, recipients); readError != 0)
      return ReportFileError(ctx, kRecipientFile, ReasonOfErrno(readError));
  }
  // One target for the whole run, opened at its first letter.
  platform::PrinterRun printer;
  PrintRunState run;
  StartMergeRun(run, letterLines);
  JobTitles titles(std::string_view(app.letter.description.data(), app.letter.description.size()));
  int total = 0;
  std::string printerError;
  bool complete = false;
  {
    // A printer that stops taking the letters is waited for, the letters
    // held back until the end of the run included.
    const platform::PrinterStallHandler stall(
        [&](const std::string& reason, bool fresh) { return KeepWaitingForPrinter(ctx, run, reason, fresh); });
    run.waitsForPrinter = true;
    for (int i = 1; i <= app.recipientCount && i <= tagged.ubound(); ++i) {
      if (tagged[i] == 0) continue;
      ++total;
      if (run.stopped) continue;
      if (i < tagged.ubound()) PrefetchRecord(recipients, tagged[i + 1], kPersonRecordSize);
      app.recipient = PersonFromBytes(RecordBytesAt(recipients, tagged[i], kPersonRecordSize));
      printer.setJobTitle(titles.of(app.recipient));
      MergeLetterInRun(app, ctx, run);
    }
    complete = printer.finish(printerError);
    run.waitsForPrinter = false;
  }
  run.printed -= printer.target().lettersLost();  // taken, but lost in a later write
  TakeDownPrinterBox(ctx, run);
  if (!complete && !run.stopped) ReportFileError(ctx, kPrinterName, printerError);
  if (run.stopped) ShowNotice(ctx, {StoppedRunNotice(run.printed, total)});
}

void TagRecipientsForPrint(AppState& app, ScreenContext& ctx, Array<int16_t>& tagged) {
  if (app.recipientCount == 0) return;
  const int screen = SaveWholeScreen(ctx);
  tagged = Array<int16_t>(app.recipientCount);
  PickResult pick = PickList(app, ctx, PickKind::Recipients, "TAG Recipients To Receive Letter", 4, true);
  if (!pick.cancelled) {
    int k = 0;
    for (int record : pick.tagged)
      if (k < tagged.ubound()) tagged[++k] = static_cast<int16_t>(record);
  }
  RestoreWholeScreen(ctx, screen);
  if (pick.cancelled) ctx.CharOrRow = platform::ch::Esc;
}

int SelectLetterToPrint(AppState& app, ScreenContext& ctx) { return SelectLetterToPrint(app, ctx, Array<int16_t>(1)); }

int SelectLetterToPrint(AppState& app, ScreenContext& ctx, const Array<int16_t>& tagged) {
  return SelectLetter(app, ctx, tagged, nullptr);
}

int SelectLetterToPrint(AppState& app, ScreenContext& ctx, const Array<int16_t>& tagged, PrintChoice& choice) {
  return SelectLetter(app, ctx, tagged, &choice);
}

void PrintEnvelopesOrLabels(AppState& app, ScreenContext& ctx, const Array<int16_t>& tagged, PrintChoice choice) {
  const platform::Media paper = platform::ConfiguredMedia().value_or(platform::Media::A4);
  const EnvelopeSize* size = &DefaultEnvelopeSize(paper);
  const LabelSheet* sheet = &DefaultLabelSheet(paper);
  if (const char* wanted = std::getenv("PENWRIGHT_ENVELOPE"); choice == PrintChoice::Envelopes && wanted && *wanted)
    size = FindEnvelopeSize(wanted);
  if (const char* wanted = std::getenv("PENWRIGHT_LABEL_SHEET"); choice == PrintChoice::Labels && wanted && *wanted)
    sheet = FindLabelSheet(wanted);
  if (size == nullptr)
    return ShowNotice(ctx, {"PENWRIGHT_ENVELOPE names no envelope size.", "The sizes are DL, C5, C6 and 10."});
  if (sheet == nullptr)
    return ShowNotice(ctx, {"PENWRIGHT_LABEL_SHEET names no label sheet.", "The sheets are " + LabelSheetNames() + "."});
  std::string recipients;
  if (app.recipientCount > 0) {
    if (int readError = platform::ReadWholeFile(kRecipientFile, recipients); readError != 0)
      return ReportFileError(ctx, kRecipientFile, ReasonOfErrno(readError));
  }
  std::vector<std::vector<std::string>> addresses;
  int empty = 0;
  for (int i = 1; i <= app.recipientCount && i <= tagged.ubound(); ++i) {
    if (tagged[i] == 0) continue;
    std::vector<std::string> address = AddressBlock(PersonFromBytes(RecordAt(recipients, tagged[i], kPersonRecordSize)));
    if (address.empty()) ++empty;
    else addresses.push_back(std::move(address));
  }
  platform::PrinterRun printer;
  PrintRunState run;
  if (choice == PrintChoice::Envelopes) {
    const std::vector<std::string> sender = AddressBlock(app.sender);
    for (const std::vector<std::string>& address : addresses)
      PrintInRun(ctx, run, [&](std::string& error) { return PrintEnvelope(*size, sender, address, error); });
  } else if (!addresses.empty()) {
    PrintInRun(ctx, run, [&](std::string& error) {
      LabelRun labels(*sheet, 1);
      if (!labels.open(error)) return false;
      for (const std::vector<std::string>& address : addresses)
        if (!labels.add(address, error)) return false;
      return labels.finish(error);
    });
  }
  std::string printerError;
  const bool complete = printer.finish(printerError);
  TakeDownPrinterBox(ctx, run);
  if (!complete) ReportFileError(ctx, kPrinterName, printerError);
  if (empty > 0) {
    const char* what = choice == PrintChoice::Envelopes ? "envelope" : "label";
    ShowNotice(ctx, {"No " + std::string(what) + " for " + std::to_string(empty) +
                     (empty == 1 ? " recipient whose" : " recipients whose") + " every field is empty."});
  }
}

void PrintLetters(AppState& app, ScreenContext& ctx) {
  // Half-applied deletion files could pair a letter with another recipient.
  if (DeletionBlocksWrites(app, ctx)) return;
  Array<int16_t> tagged(1);
  TagRecipientsForPrint(app, ctx, tagged);
  if (ctx.CharOrRow == platform::ch::Esc) return;
  PrintChoice choice = PrintChoice::Letter;
  const int letterNumber = SelectLetterToPrint(app, ctx, tagged, choice);
  if (ctx.CharOrRow == platform::ch::Esc) return;
  if (choice == PrintChoice::Letter) PrintTagged(app, ctx, tagged, letterNumber);
  else PrintEnvelopesOrLabels(app, ctx, tagged, choice);
}
