#include "app/screens/sender.h"

#include "app/screens/file_errors.h"
#include "app/screens/recipients.h"
#include "app/screens/whole_screen.h"
#include "app/stores/sender_store.h"
#include "services/line_files.h"

int EditSenderData(AppState& app, ScreenContext& ctx) {
  const PersonRecord before = app.sender;
  const int handle = SaveWholeScreen(ctx);
  RecipientForm(app, ctx);
  ctx.TopRow = 5, ctx.LeftCol = 10;
  PrintAt(" Enter Your Personal Data - Press F1 to Save or ESC to Abort ", ctx);
  const int result = EnterPersonFields(app.sender, ctx);
  if (result == 0) app.sender = before;
  RestoreWholeScreen(ctx, handle);
  return result;
}

bool LoadSender(AppState& app, ScreenContext& ctx) {
  if (FileExists(kSenderFile) != 0) {
    ReportIfFailed(ctx, ReadSender(app.sender));
    return true;
  }
  // Until the personal data has been saved once the program goes no further;
  // after a failed save the form comes back with what was typed.
  for (;;) {
    if (EditSenderData(app, ctx) == 0) return false;
    const FileOutcome outcome = WriteSender(app);
    if (outcome.ok()) return true;
    ReportIfFailed(ctx, outcome);
  }
}

void EditSenderFromMenu(AppState& app, ScreenContext& ctx) {
  const PersonRecord before = app.sender;
  // After a failed save the form comes back with what was typed; ESC gives
  // up and keeps the data as stored.
  for (;;) {
    if (EditSenderData(app, ctx) != 1) {
      app.sender = before;
      return;
    }
    const FileOutcome outcome = WriteSender(app);
    if (outcome.ok()) return;
    ReportIfFailed(ctx, outcome);
  }
}
