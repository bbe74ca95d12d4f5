/*
 * Adds and edits recipient records through an eight-field form, whose drawing and key loop the
 * sender's screen uses as well. AddRecipient and EditRecipient save the screen, draw the form and
 * let EnterPersonFields change app.recipient in place; on F1 they copy the name to the index
 * record and call WriteRecipient. A failed write is reported and the form runs again on the same
 * record, until a write succeeds or ESC ends it.
 */
#include "app/screens/recipients.h"

#include <array>

#include "app/screens/deletion.h"
#include "app/screens/file_errors.h"
#include "app/screens/modal_boxes.h"
#include "app/screens/pick_list.h"
#include "app/screens/whole_screen.h"
#include "app/stores/recipient_store.h"
#include "app/stores/record_files.h"
#include "platform/keycodes.h"
#include "services/field_editor.h"
#include "services/strings.h"

namespace {

constexpr int kFieldCount = 8;

// The value starts at `col`, while the label is drawn at column 15. The label's length has to
// close the gap: 21 characters from column 15 reach column 36, and the 8 of "Note 1 :" reach 23.
struct FieldPlace {
  int16_t row;
  int16_t col;
  const char* label;
};

constexpr std::array<FieldPlace, kFieldCount> kFields{{
    {9, 36, "Name (Last First)  : "},
    {10, 36, "Street Address     : "},
    {11, 36, "City               : "},
    {12, 36, "State   (XX)       : "},
    {13, 36, "ZIP                : "},
    {14, 36, "Phone #            : "},
    {15, 23, "Note 1 :"},
    {16, 23, "Note 2 :"},
}};

// Field i (0-based) of a record as its bytes, in form order.
std::string_view FieldOf(const PersonRecord& r, int i) {
  auto view = [](const auto& f) { return std::string_view(f.data(), f.size()); };
  switch (i) {
    case 0: return view(r.name);
    case 1: return view(r.street);
    case 2: return view(r.city);
    case 3: return view(r.state);
    case 4: return view(r.zip);
    case 5: return view(r.phone);
    case 6: return view(r.note1);
    default: return view(r.note2);
  }
}

void StoreField(PersonRecord& r, int i, std::string_view text) {
  switch (i) {
    case 0: SetField(r.name, text); break;
    case 1: SetField(r.street, text); break;
    case 2: SetField(r.city, text); break;
    case 3: SetField(r.state, text); break;
    case 4: SetField(r.zip, text); break;
    case 5: SetField(r.phone, text); break;
    case 6: SetField(r.note1, text); break;
    default: SetField(r.note2, text); break;
  }
}

void ShowFields(const PersonRecord& record, ScreenContext& ctx) {
  for (int i = 0; i < kFieldCount; ++i) {
    ctx.TopRow = kFields[static_cast<std::size_t>(i)].row;
    ctx.LeftCol = kFields[static_cast<std::size_t>(i)].col;
    PrintAt(FieldOf(record, i), ctx);
  }
}

void CopyNameToIndex(AppState& app) { app.recipientIndex.name = app.recipient.name; }

}  // namespace

void RecipientForm(const AppState& app, ScreenContext& ctx) {
  ctx.BoxStyle = 4;
  ctx.TopRow = 8, ctx.BottomRow = 17, ctx.LeftCol = 13, ctx.RightCol = 67;
  DrawBox(ctx);
  ctx.TopRow = 4, ctx.BottomRow = 6, ctx.LeftCol = 8, ctx.RightCol = 72;
  DrawBox(ctx);
  ctx.TopRow = 5, ctx.LeftCol = 11;
  PrintAt(app.recipientEditing == 0 ? " Enter Recipients Data - Press F1 to Save or ESC to Abort "
                                    : " Edit Recipients Data - Press F1 to Save or ESC to Abort ",
          ctx);
  ctx.LeftCol = 15;
  for (int i = 0; i < kFieldCount; ++i) {
    ctx.TopRow = kFields[static_cast<std::size_t>(i)].row;
    PrintAt(kFields[static_cast<std::size_t>(i)].label, ctx);
  }
}

// The record changes field by field as the user goes, so ESC undoes nothing: a caller that needs
// the old values keeps a copy first, as EditSenderData does.
int EnterPersonFields(PersonRecord& record, ScreenContext& ctx) {
  ShowFields(record, ctx);
  ctx.Option1 = 0, ctx.Option2 = 0, ctx.Option3 = 0;
  int field = 0;
  for (;;) {
    const std::string_view value = FieldOf(record, field);
    ctx.TopRow = kFields[static_cast<std::size_t>(field)].row;
    ctx.LeftCol = kFields[static_cast<std::size_t>(field)].col;
    // Count is the field's full width and Option4 the length of its text: "Smith John" in the
    // 30-byte name gives 30 and 10.
    ctx.Count = static_cast<int16_t>(value.size());
    ctx.Option4 = static_cast<int16_t>(Trim(value).size());
    // The text is stored before the ending key is looked at, so F1 pressed in the middle of a
    // field saves that field too.
    StoreField(record, field, EditField(value, ctx));

    if (ctx.CharOrRow == platform::ch::Esc) return 0;
    if (ctx.CharOrRow == platform::ch::Enter) {
      field = (field + 1) % kFieldCount;
    } else if (ctx.ScanOrCol == platform::scan::F1) {
      return 1;
    } else if (ctx.ScanOrCol == platform::scan::Down) {
      field = (field + 1) % kFieldCount;
    } else if (ctx.ScanOrCol == platform::scan::Up) {
      // Adding kFieldCount first keeps the remainder from going negative: Up on field 0 gives (0 +
      // 8 - 1) % 8 = 7.
      field = (field + kFieldCount - 1) % kFieldCount;
    } else if (ctx.ScanOrCol == platform::scan::PgUp) {
      field = 0;
    } else if (ctx.ScanOrCol == platform::scan::PgDn) {
      field = kFieldCount - 1;
    }
    // Any other ending key edits the same field again.
  }
}

void AddRecipient(AppState& app, ScreenContext& ctx) {
  // Both refusals come before the screen is saved, so returning from them leaves no saved block
  // behind.
  if (DeletionBlocksWrites(app, ctx)) return;
  if (app.recipientCount >= kMaxRecordCount) {
    // The record counts are 16-bit: one more recipient cannot be counted.
    ShowNotice(ctx, {"The recipient list is full: " + std::to_string(kMaxRecordCount) + " recipients.",
                     "Nothing was added. Delete recipients to make room."});
    return;
  }
  const int handle = SaveWholeScreen(ctx);
  RecipientForm(app, ctx);
  app.recipient = PersonFromBytes("");
  // After a failed save the form is open again with what was typed.
  while (EnterPersonFields(app.recipient, ctx) == 1) {
    CopyNameToIndex(app);
    // The new record goes one past the last: with 12 recipients it is number 13. The count rises
    // only after the write has succeeded, so a retry uses the same number again.
    const FileOutcome outcome = WriteRecipient(app, app.recipientCount + 1);
    if (outcome.ok()) {
      ++app.recipientCount;
      break;
    }
    ReportIfFailed(ctx, outcome);
  }
  RestoreWholeScreen(ctx, handle);
}

void EditRecipient(AppState& app, ScreenContext& ctx) {
  if (DeletionBlocksWrites(app, ctx) || app.recipientCount == 0) return;
  const int handle = SaveWholeScreen(ctx);
  const PickResult pick = PickList(app, ctx, PickKind::Recipients, "Select Recipient to EDIT", 8, false);
  if (!pick.cancelled) {
    const FileOutcome read = ReadRecipient(app, pick.chosen);
    if (!read.ok()) {
      ReportIfFailed(ctx, read);
    } else {
      RecipientForm(app, ctx);
      while (EnterPersonFields(app.recipient, ctx) == 1) {
        CopyNameToIndex(app);
        const FileOutcome outcome = WriteRecipient(app, pick.chosen);
        if (outcome.ok()) break;
        ReportIfFailed(ctx, outcome);
      }
    }
  }
  // Reached after a cancelled pick, a failed read and ESC too, so the block saved above is
  // released in those cases as well.
  RestoreWholeScreen(ctx, handle);
}
