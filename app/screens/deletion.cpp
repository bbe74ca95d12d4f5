/*
 * Deletes tagged recipients or letters, after finishing any earlier deletion whose journal is
 * still there. Both deletions take the same path: journal check, refusals, saved screen, pick list
 * with a Y/N question, then compaction of the files, which hands back a list of problems and the
 * new count for app. The journal check comes first because it can change the counts that the later
 * steps use.
 */
#include "app/screens/deletion.h"

#include <string>
#include <vector>

#include "app/screens/file_errors.h"
#include "app/screens/modal_boxes.h"
#include "app/screens/pick_list.h"
#include "app/screens/whole_screen.h"
#include "app/stores/deletion_files.h"
#include "app/stores/deletion_journal.h"
#include "app/stores/recipient_store.h"
#include "app/stores/record_files.h"
#include "platform/safe_file.h"

namespace {

void ReportAll(ScreenContext& ctx, const std::vector<FileOutcome>& problems) {
  for (const FileOutcome& problem : problems) ReportIfFailed(ctx, problem);
}

// Tagging all is one key away: the deletion asks before it deletes
// ("Delete 205 recipients? Y/N", "Delete Smith John? Y/N").
PickOptions AskingFirst(ScreenContext& ctx, const char* what) {
  PickOptions options;
  // The lambda keeps ctx by reference and only the pointer in `what`, so both must outlive the
  // options; the callers pass string literals.
  options.confirm = [&ctx, what](const std::vector<int>& tagged, const std::string& first) {
    const std::string object =
        tagged.size() == 1 ? first : GroupedCount(static_cast<int>(tagged.size())) + " " + what;
    return AskYesNo(ctx, "Delete " + object + "? Y/N");
  };
  return options;
}

}  // namespace

// True tells the caller to stop, the reason having been reported. False means no journal is left
// in the way, and app's counts may have been reread.
bool DeletionBlocksWrites(AppState& app, ScreenContext& ctx) {
  if (!platform::NameExists(kDeletionJournalFile)) return false;
  std::string reason;
  if (!FinishPendingDeletion(reason)) {
    ReportFileError(ctx, kDeletionJournalFile,
                    "An earlier deletion could not be finished (" + reason +
                        "). Nothing can be added, changed, deleted or printed until it is.");
    return true;
  }
  // The deletion just finished may have shortened the files, so the counts held in app are taken
  // from them again.
  app.recipientCount = CountRecords(kRecipientFile, kPersonRecordSize);
  app.letterCount = CountRecords(kLetterIndexFile, kLetterIndexRecordSize);
  return false;
}

void DeleteRecipients(AppState& app, ScreenContext& ctx) {
  if (DeletionBlocksWrites(app, ctx) || app.recipientCount == 0) return;
  if (const auto refused = RecipientDeletionRefusals(); !refused.empty())
    return ReportIfFailed(ctx, refused.front());  // one refusal is enough
  const int screen = SaveWholeScreen(ctx);
  PickResult pick = PickList(app, ctx, PickKind::Recipients, "TAG Recipients To DELETE ", 7, true,
                             AskingFirst(ctx, "recipients"));
  if (!pick.cancelled && !pick.tagged.empty()) {
    // Starts at the present count, so app keeps it if the compaction does not set another.
    int newCount = app.recipientCount;
    std::vector<FileOutcome> problems = CompactRecipientFiles(app.recipientCount, pick.tagged, newCount);
    app.recipientCount = static_cast<int16_t>(newCount);
    ReportAll(ctx, problems);
  }
  // Comes after the problems are reported, so the saved screen also covers whatever the reports
  // drew.
  RestoreWholeScreen(ctx, screen);
}

void DeleteLetters(AppState& app, ScreenContext& ctx) {
  if (DeletionBlocksWrites(app, ctx) || app.letterCount == 0) return;
  // Unlike the recipients' path, which stops at the first refusal, this one reports the whole
  // list.
  if (const auto refused = LetterDeletionRefusals(); !refused.empty()) return ReportAll(ctx, refused);
  const int screen = SaveWholeScreen(ctx);
  PickResult pick = PickList(app, ctx, PickKind::Letters, "TAG Letters To DELETE ", 8, true,
                             AskingFirst(ctx, "letters"));
  if (!pick.cancelled) {
    int newCount = app.letterCount;
    std::vector<FileOutcome> problems = CompactLetterFiles(app.letterCount, pick.tagged, newCount);
    app.letterCount = static_cast<int16_t>(newCount);
    ReportAll(ctx, problems);
  }
  RestoreWholeScreen(ctx, screen);
}
