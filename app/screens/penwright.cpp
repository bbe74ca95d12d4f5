#include "app/screens/penwright.h"

#include <sys/stat.h>

#include <utility>

#include "app/interchange/text_convert.h"
#include "app/screens/file_errors.h"
#include "app/screens/modal_boxes.h"
#include "app/screens/sender.h"
#include "app/screens/shell.h"
#include "app/stores/data_files.h"
#include "app/stores/error_texts.h"
#include "app/stores/recipient_store.h"
#include "app/stores/record_files.h"
#include "app/stores/recovery.h"
#include "platform/safe_file.h"
#include "services/screen_areas.h"
#include "services/screen_context.h"
#include "widgets/screen_defaults.h"

namespace {

constexpr uint8_t kTitleScreenAttr = 0x13;  // cyan on blue
constexpr uint8_t kQuitAttr = 0x07;         // light grey on black

void DrawTitleScreen(ScreenContext& ctx) {
  ClearScreen(kTitleScreenAttr);
  ctx.TopRow = 10, ctx.BottomRow = 14, ctx.LeftCol = 25, ctx.RightCol = 55;
  DrawBox(ctx);
  ctx.TopRow = 12, ctx.LeftCol = 33;
  PrintAt("PENWRIGHT V1.1", ctx);
}

// A record file longer than the counts can say is shown once, at start-up;
// the flows that would rewrite it refuse on their own.
void ReportTooManyRecords(ScreenContext& ctx) {
  const std::pair<const char*, int> files[] = {{kRecipientFile, kPersonRecordSize},
                                               {kRecipientIndexFile, kRecipientIndexRecordSize},
                                               {kLetterIndexFile, kLetterIndexRecordSize}};
  for (const auto& [fileName, recordSize] : files) {
    const std::string message = TooManyRecords(fileName, recordSize);
    if (!message.empty())
      ShowNotice(ctx, {message + ".", "Records 1 to 32767 are read and printed as usual; no deletion or rebuild "
                                      "rewrites the file."});
  }
}

// A record file whose name is there but which cannot be read (a directory,
// a FIFO or device, a dangling link, no permission) is reported once; the
// flows that need it report it again when they come to it. True when usable
// or simply missing.
bool UsableOrMissing(ScreenContext& ctx, const char* fileName) {
  struct stat st{};
  if (::lstat(fileName, &st) != 0) return true;
  const int error = platform::CheckDataFile(fileName);
  if (error == 0) return true;
  ReportFileError(ctx, fileName, ReasonOfErrno(error));
  return false;
}

// The counts come from the file lengths alone; recip.idx is made to agree
// with recip.dat before anything reads it.
void CountStoredRecords(AppState& app, ScreenContext& ctx) {
  app.recipientCount = CountRecords(kRecipientFile, kPersonRecordSize);
  app.letterCount = CountRecords(kLetterIndexFile, kLetterIndexRecordSize);
  UsableOrMissing(ctx, kLetterIndexFile);
  ReportTooManyRecords(ctx);
  if (!UsableOrMissing(ctx, kRecipientIndexFile)) return;
  // Reports recip.dat when it cannot be read.
  bool rebuilt = false;
  ReportIfFailed(ctx, CheckRecipientIndex(app.recipientCount, rebuilt));
  if (rebuilt) ShowNotice(ctx, {"recip.idx did not match recip.dat and was rebuilt"});
}

void MainLoop(AppState& app, ScreenContext& ctx) {
  for (;;) {
    HideCursor();
    switch (MainMenu(ctx)) {
      case 1: RecipientsMenu(app, ctx); break;
      case 2: LettersMenu(app, ctx); break;
      case 3: ProcessMenu(app, ctx); break;
      case 4: EditSenderFromMenu(app, ctx); break;
      case 5: return;
      default: break;
    }
  }
}

}  // namespace

int RunPenwright() {
  UseTextConversionForTyping();
  ScreenContext ctx;
  AppState app;
  InitScreenAndMouse(ctx);
  ctx.EditAttr = ctx.FrameAttr;
  DrawTitleScreen(ctx);
  RecoverAtStartUp();
  CountStoredRecords(app, ctx);
  if (LoadSender(app, ctx)) MainLoop(app, ctx);
  ClearScreen(kQuitAttr);
  return 0;
}
