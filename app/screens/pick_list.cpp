/*
 * Lists recipients or letters, lets the user pick or tag, and hands back record numbers. The
 * record file is read into entries and sorted, then the list box runs in a loop until a choice
 * stands or the list is cancelled. Entries, tags and Choice share one index that counts from 1; it
 * is the sorted position, so a record number must be taken out of the entry itself. The context
 * carries the window and highlight into the list box and the ending key or click out of it. Row 25
 * is saved before the loop and put back after it, however the loop ends.
 */
#include "app/screens/pick_list.h"

#include <utility>
#include <vector>

#include "app/screens/file_errors.h"
#include "app/screens/modal_boxes.h"
#include "app/stores/error_texts.h"
#include "app/stores/recipient_store.h"
#include "app/stores/record_files.h"
#include "platform/keycodes.h"
#include "services/mouse.h"
#include "services/screen_areas.h"
#include "services/strings.h"
#include "widgets/key_reader.h"
#include "widgets/list_box.h"

namespace {

// False means the read error has already been reported, so the caller only has to stop; `entries`
// is then untouched.
bool BuildEntries(const KindInfo& info, int count, Array<std::string>& entries, ScreenContext& ctx) {
  std::string records;
  if (int e = ReadRecords(info.fileName, info.recordSize, count, records)) {
    ReportFileError(ctx, info.fileName, ReasonOfErrno(e));
    return false;
  }
  FillEntries(info, records, count, entries);
  return true;
}

// The box takes columns 2 to 38, left of the list at 40 to 77. The window fields of `ctx` are left
// changed; PickList sets them again before each ListBox call.
void DrawTitle(const std::string& title, int titleColumn, ScreenContext& ctx) {
  ctx.TopRow = 7, ctx.BottomRow = 9, ctx.LeftCol = 2, ctx.RightCol = 38;
  DrawBox(ctx);
  ctx.TopRow = 8, ctx.LeftCol = static_cast<int16_t>(titleColumn);
  PrintAt(title, ctx);
}

constexpr int kHintRow = 25;
constexpr int kScreenCols = 80;

// A key and what it does; the key is shown in the hot-letter colour.
using Hint = std::pair<const char*, const char*>;

// The hints run from left to right; one with an empty key is plain text. Tag mode returns its own
// fixed set and names neither F2 nor the exits, although PickList still wires them up.
std::vector<Hint> HintsOf(bool tagging, bool preview, const std::vector<PickOptions::Exit>& exits) {
  if (tagging)  // kept short so that the largest count still fits beside it
    return {{"Space", " tag "}, {"+", "all "}, {"-", "none "}, {"*", "invert  "}, {"", "type to find  "},
            {"Enter", " done"}};
  std::vector<Hint> hints{{"", "type to find  "}};
  if (preview) hints.push_back({"F2", " preview  "});
  for (const PickOptions::Exit& exit : exits) hints.push_back({exit.key, exit.text});
  hints.push_back({"Enter", " pick  "});
  hints.push_back({"ESC", " cancel"});
  return hints;
}

// Row 25 is put back as the list found it, so that a flow that goes on
// at once (an edit form) finds it blank.
int SaveHintRow(const ScreenContext& ctx) {
  // Works on a copy, so that the caller's window fields keep their values.
  ScreenContext row = ctx;
  row.TopRow = row.BottomRow = kHintRow;
  row.LeftCol = 1, row.RightCol = kScreenCols;
  row.ShadowAttr = 0;
  row.SaveBlock = 0, row.SaveOffset = 0, row.Option1 = 0;
  return SaveArea(row);
}

void RestoreHintRow(const ScreenContext& ctx, int handle) {
  // A handle of 0 or less means that nothing was saved, so row 25 stays as it is.
  if (handle <= 0) return;
  ScreenContext row = ctx;
  row.SaveBlock = static_cast<int16_t>(handle), row.SaveOffset = 0;
  row.Option1 = 0, row.Option2 = 0;
  // A nonzero result from RestoreArea means the saved block must be given up here.
  if (RestoreArea(row) != 0) FreeArea(handle);
}

// The recipient's record number, name and address in the notice box.
void ShowRecipientAddress(ScreenContext& ctx, int record) {
  // The record is read from the recipient file at each key press, since the list entry does not
  // supply the address. After a failed read only the error is shown.
  std::string bytes;
  if (int e = ReadRecord(kRecipientFile, kPersonRecordSize, record, bytes))
    return ReportFileError(ctx, kRecipientFile, ReasonOfErrno(e));
  const PersonRecord r = PersonFromBytes(bytes);
  std::string name = "#";
  name.append(std::to_string(record)).append("  ").append(Trim(FieldText(r.name)));
  std::string city = Trim(FieldText(r.city));
  city.append(" ").append(FieldText(r.state)).append(" ").append(Trim(FieldText(r.zip)));
  ShowNotice(ctx, {name, Trim(FieldText(r.street)), city});
}

}  // namespace

void DrawPickHints(const ScreenContext& ctx, bool tagging, bool preview, int tagged, int n,
                   const std::vector<PickOptions::Exit>& exits) {
  // The mouse is hidden while the row is drawn and comes back only if it was showing before.
  const bool shown = MouseShown() != 0;
  MouseHide();
  PrintAtAttr(std::string(kScreenCols, ' '), kHintRow, 1, ctx.HelpAttr);
  int col = 2;
  for (const Hint& hint : HintsOf(tagging, preview, exits)) {
    const std::string_view key = hint.first, text = hint.second;
    if (!key.empty()) PrintAtAttr(key, kHintRow, col, ctx.HotAttr);
    col += static_cast<int>(key.size());
    PrintAtAttr(text, kHintRow, col, ctx.HelpAttr);
    col += static_cast<int>(text.size());
  }
  if (tagging) {
    // The count ends in column 79. At its longest, "32,767 of 32,767 tagged", it has 23 characters
    // and starts in column 57, while the tag hints end in column 55. A longer hint would run into
    // it.
    const std::string count = GroupedCount(tagged) + " of " + GroupedCount(n) + " tagged";
    PrintAtAttr(count, kHintRow, kScreenCols - static_cast<int>(count.size()), ctx.HelpAttr);
  }
  if (shown) MouseShow();
}

PickResult PickList(AppState& app, ScreenContext& ctx, PickKind kind, const std::string& title, int titleColumn,
                    bool tagging, const PickOptions& options) {
  // The result starts as cancelled, so each early way out reads as a cancel to the caller.
  PickResult result;
  const KindInfo info = InfoOf(kind);
  const int count = kind == PickKind::Recipients ? app.recipientCount : app.letterCount;
  Array<std::string> entries;
  if (count <= 0 || !BuildEntries(info, count, entries, ctx)) return result;
  SortEntries(entries, ctx);
  DrawTitle(title, titleColumn, ctx);

  // Enter and ESC come first; each extra key is appended by growing the array by one and filling
  // its new last element.
  Array<std::string> exitKeys{std::string(1, platform::ch::Enter), std::string(1, platform::ch::Esc)};
  for (const PickOptions::Exit& exit : options.exits) {
    exitKeys.resize(exitKeys.ubound() + 1);
    exitKeys[exitKeys.ubound()] = KeyString(exit.scan, 0);
  }
  // One tag for each entry in tag mode, else a single element that the code below does not read.
  // The array lives outside the loop, so the tags outlast a refused confirmation.
  Array<int16_t> tags(tagging ? count : 1);
  Array<int16_t> itemData(1);
  ListBoxExtras extras;
  const bool preview = static_cast<bool>(options.preview);
  // The hints are drawn from this copy, because ListBox is given `ctx` itself to work on.
  const ScreenContext colours = ctx;
  // F3 in a list of recipients shows the highlighted one's address, so that
  // two of one name can be told apart (row 25 names it where there is room).
  const bool address = kind == PickKind::Recipients;
  std::vector<PickOptions::Exit> shownKeys = options.exits;
  // Only the hint is added, not an exit key: F3 is answered in otherKey below and does not end the
  // list.
  if (address && !tagging) shownKeys.push_back({platform::scan::F3, "F3", " address  "});
  extras.shown = [&](int taggedCount, int n) { DrawPickHints(colours, tagging, preview, taggedCount, n, shownKeys); };
  if (preview || address)
    extras.otherKey = [&](const std::string& key, int highlighted) {
      // Guards the entries[highlighted] lookups below against a position that is not an entry.
      if (highlighted < 1 || highlighted > count) return false;
      if (preview && key == KeyString(platform::scan::F2, 0)) {
        options.preview(RecordNumberOf(entries[highlighted]));
        return true;
      }
      if (address && key == KeyString(platform::scan::F3, 0)) {
        ShowRecipientAddress(ctx, RecordNumberOf(entries[highlighted]));
        return true;
      }
      return false;
    };
  const int hintRow = SaveHintRow(ctx);
  int16_t highlight = 1;
  for (;;) {
    // ListBox reports back through the same fields, so the window and the highlight are set again
    // for each round.
    ctx.TopRow = 2, ctx.BottomRow = 24, ctx.LeftCol = 40, ctx.RightCol = 77;
    ctx.BoxStyle = 1;
    ctx.WidgetMode = 0;
    ctx.Choice = highlight;
    ListBox(ctx, entries, tags, exitKeys, itemData, extras);
    // A left click outside ends the list like ESC: only Enter or a click on
    // an entry picks, and tags count only when confirmed with Enter.
    const bool clickedOutside = ctx.LeftButton != 0;
    // Leaving here keeps `result` cancelled, as it was at the start or was reset after a refused
    // confirmation.
    if (ctx.CharOrRow == platform::ch::Esc || clickedOutside || ctx.Choice < 1 || ctx.Choice > count) break;
    result.cancelled = false;
    // A zero character marks a function key, told apart by its scan code. For Enter exitScan stays
    // 0.
    if (ctx.CharOrRow == 0)
      for (const PickOptions::Exit& exit : options.exits)
        if (ctx.ScanOrCol == exit.scan) result.exitScan = exit.scan;
    result.chosen = RecordNumberOf(entries[ctx.Choice]);
    result.tagged.clear();
    // Position of the first tagged entry, 0 while none is found. With entries 3 and 7 tagged it
    // ends as 3.
    int first = 0;
    if (tagging)
      for (int k = 1; k <= count; ++k)
        if (tags[k] == -1) {
          if (first == 0) first = k;
          result.tagged.push_back(RecordNumberOf(entries[k]));
        }
    // With nothing tagged the question is not asked: the list ends uncancelled with `tagged`
    // empty, and the caller has `chosen` to go by.
    if (first == 0 || !options.confirm) break;
    const std::string text = Trim(std::string_view(entries[first]).substr(0, static_cast<std::size_t>(info.textWidth)));
    if (options.confirm(result.tagged, text)) break;
    // The refused choice is dropped, so that a later ESC returns a cancel and not the old record
    // numbers.
    result = PickResult{};
    highlight = ctx.Choice;
  }
  RestoreHintRow(ctx, hintRow);
  return result;
}
