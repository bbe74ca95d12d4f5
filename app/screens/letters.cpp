#include "app/screens/letters.h"

#include <algorithm>
#include <cerrno>

#include "app/merge/merge.h"
#include "app/screens/deletion.h"
#include "app/screens/file_errors.h"
#include "app/screens/modal_boxes.h"
#include "app/screens/pick_list.h"
#include "app/screens/whole_screen.h"
#include "app/stores/error_texts.h"
#include "app/stores/letter_store.h"
#include "app/stores/new_letter_file.h"
#include "app/stores/record_files.h"
#include "editor/text_edit.h"
#include "platform/array.h"
#include "platform/keycodes.h"
#include "platform/pc.h"
#include "platform/safe_file.h"
#include "platform/terminal/terminal_signals.h"
#include "services/field_editor.h"
#include "services/line_files.h"
#include "services/mouse.h"
#include "services/screen_areas.h"
#include "services/sound.h"
#include "services/strings.h"
#include "widgets/key_reader.h"

namespace {

// ---- The screens' parts -----------------------------------------------------

constexpr int16_t kDiskFullError = 11;  // the line-file services' word for a full disk
constexpr char kLetterTitle[] = "ESC = Abort  F1 = Save     \xB3 ";

void PrintAtCell(ScreenContext& ctx, int row, int col, const std::string& text) {
  ctx.TopRow = static_cast<int16_t>(row), ctx.LeftCol = static_cast<int16_t>(col);
  PrintAt(text, ctx);
}

void DrawBoxAt(ScreenContext& ctx, int top, int bottom, int left, int right) {
  ctx.TopRow = static_cast<int16_t>(top), ctx.BottomRow = static_cast<int16_t>(bottom);
  ctx.LeftCol = static_cast<int16_t>(left), ctx.RightCol = static_cast<int16_t>(right);
  DrawBox(ctx);
}

std::string TemplateBytes(const PersonRecord& sender) {
  std::string bytes;
  for (const std::string& line : LetterheadTemplate(sender)) bytes += line + "\r\n";
  return bytes;
}

constexpr char kReservedByte = '\xFF';  // the editor's paragraph mark

constexpr int16_t kTooLongWrapped = -5;  // fits the array as paragraphs, not once wrapped

// The reason shown when a letter file cannot be opened for editing.
std::string LoadFailureReason(int16_t error) {
  if (error == -4) return "more than 1300 lines: too long for the editor";
  if (error == kTooLongWrapped) return "more than 1300 lines once wrapped at 75 columns: too long for the editor";
  return ReasonOfErrorWord(error);
}

// The reason shown when a save fails.
std::string SaveFailureReason(int16_t error) {
  return error == kDiskFullError ? ReasonOfErrno(ENOSPC) : ReasonOfErrorWord(error);
}

// Byte 255 is the editor's paragraph mark while it runs; as text it is a
// no-break space. Each one becomes a blank; the number changed.
int BlankReservedBytes(Array<std::string>& lines, int count) {
  int changed = 0;
  for (int i = 1; i <= count; ++i)
    for (char& c : lines[i])
      if (c == kReservedByte) c = ' ', ++changed;
  return changed;
}

// Removes a letter file; a file already missing is no error.
void RemoveLetterFile(ScreenContext& ctx, const std::string& fileName) {
  if (int error = platform::RemoveFile(fileName))
    ReportFileError(ctx, fileName, ReasonOfErrno(error));
  else
    ForgetNewLetterFile();
}

// Removes the rescue file of a letter once its text is stored, if there is one.
void RemoveRescueFile(ScreenContext& ctx, const std::string& fileName) {
  const std::string rescueName = RescueFileName(fileName);
  if (FileExists(rescueName) == 0) return;
  if (int error = platform::RemoveFile(rescueName)) ReportFileError(ctx, rescueName, ReasonOfErrno(error));
}

// True when the editor's ending event is F1 (a click at column 59 also
// leaves 59 in ScanOrCol, but with the row in CharOrRow).
bool EndedWithF1(const ScreenContext& ctx) {
  return ctx.ScanOrCol == platform::scan::F1 && ctx.CharOrRow == 0 && ctx.LeftButton == 0;
}

// Runs the editor over `lines`; true when it ended with F1.
bool RunLetterEditor(AppState& app, ScreenContext& ctx, Array<std::string>& lines, int loaded) {
  const Array<std::string> exitKeys{std::string(1, platform::ch::Esc), KeyString(platform::scan::F1, 0)};
  ctx.TopRow = 1, ctx.LeftCol = 1, ctx.BottomRow = 25, ctx.RightCol = 80;
  ctx.EditWidth = 75, ctx.ExitOnOutside = -1, ctx.WidgetMode = 0, ctx.BoxStyle = 4, ctx.ErrorSound = 11;
  ctx.TextAttr = 14;
  ctx.LastIndex = static_cast<int16_t>(loaded);
  const std::string title = kLetterTitle + FieldText(app.letter.description);
  std::string pageDown;
  for (int i = 0; i < 6; ++i) pageDown += std::string("\0Q", 2);
  StuffKeys(pageDown);
  int16_t readerData = 0;
  TextEdit(ctx, title, lines, exitKeys, readerData);
  return EndedWithF1(ctx);
}

enum class Rescued { None, Load, Removed };

// A rescue file beside the letter: offers its text (Y loads it, N removes
// the file and keeps the saved letter).
Rescued OfferRescuedText(ScreenContext& ctx, const std::string& rescueName, bool isNew) {
  if (FileExists(rescueName) == 0) return Rescued::None;
  if (AskYes(ctx, {"The text of an editing that was cut off is in " + rescueName + ".",
                   std::string("Y = edit that text    N = ") + (isNew ? "start afresh" : "keep the saved letter")},
             true))
    return Rescued::Load;
  if (int error = platform::RemoveFile(rescueName)) ReportFileError(ctx, rescueName, ReasonOfErrno(error));
  return Rescued::Removed;
}

}  // namespace

// ---- The letterhead ---------------------------------------------------------

std::string TurnedName(const PersonRecord& sender) {
  std::string name = Trim(FieldText(sender.name));
  std::size_t blank = name.find(' ');
  if (blank == std::string::npos) return {};
  return name.substr(blank + 1) + " " + name.substr(0, blank) + " ";
}

std::vector<std::string> LetterheadTemplate(const PersonRecord& sender) {
  return {
      LeftJustify(30, TurnedName(sender)),
      FieldText(sender.street),
      // Written as a person writes it: "Springfield, IL 62701".
      Trim(MergedLine("<CITY>, <STATE> <ZIP>", sender, sender, "")),
      FieldText(sender.phone),
      " ",
      "<DATE>",
      " ",
  };
}

// ---- The description form ---------------------------------------------------

int DescribeLetter(AppState& app, ScreenContext& ctx) { return DescribeLetter(app, ctx, false); }

int DescribeLetter(AppState& app, ScreenContext& ctx, bool keepTyped) {
  if (app.letterEditing == 0 && !keepTyped) {
    SetField(app.letter.description, "");
    SetField(app.letter.fileName, "");
  }
  ctx.Option1 = 0, ctx.Option2 = 0, ctx.Option3 = 0;
  int screen = SaveWholeScreen(ctx);
  ctx.BoxStyle = 2;
  DrawBoxAt(ctx, 11, 13, 5, 75);
  PrintAtCell(ctx, 12, 6, "Description :");
  DrawBoxAt(ctx, 7, 9, 2, 78);
  PrintAtCell(ctx, 8, 3,
              app.letterEditing == 0
                  ? " Enter Description for this Form Letter - Press F1 to Save or ESC to Abort "
                  : "  Edit Description for this Form Letter - Press F1 to Save or ESC to Abort ");
  const std::string description = FieldText(app.letter.description);
  PrintAtCell(ctx, 12, 21, description);
  ctx.Count = 50;
  ctx.Option4 = static_cast<int16_t>(Trim(description).size());
  ctx.TopRow = 12, ctx.LeftCol = 21;
  SetField(app.letter.description, EditField(description, ctx));
  const int16_t endingChar = ctx.CharOrRow;
  RestoreWholeScreen(ctx, screen);
  ctx.CharOrRow = endingChar;
  if (endingChar == platform::ch::Esc || Trim(FieldText(app.letter.description)).empty()) return 0;
  return 1;
}

// ---- The editing screen -----------------------------------------------------

void EditLetterText(AppState& app, ScreenContext& ctx, const std::string& fileName) {
  auto notSaved = [&] { ctx.CharOrRow = platform::ch::Esc; };
  if (!UsableLetterFileName(fileName)) {
    ReportFileError(ctx, fileName, UnusableLetterFileReason(fileName));
    return notSaved();
  }
  const int16_t textAttr = ctx.TextAttr;
  const bool isNew = app.letterEditing == 0;
  // Asked before a new letter's file exists, so that a hangup while the
  // question waits leaves no file without its index record.
  const std::string rescueName = RescueFileName(fileName);
  const bool fromRescue = OfferRescuedText(ctx, rescueName, isNew) == Rescued::Load;
  bool created = false;
  if (FileExists(fileName) == 0 && !(isNew && fromRescue)) {
    int error = platform::ReplaceFileAtomically(fileName, TemplateBytes(app.sender));
    if (error != 0) {
      ReportFileError(ctx, fileName, ReasonOfErrno(error));
      return notSaved();
    }
    created = true;
  }
  const std::string& source = fromRescue ? rescueName : fileName;
  Array<std::string> lines(kEditorLines);
  int32_t loaded = 0;
  if (LoadLetterLines(loaded, lines, source) != 0) {
    // A letter the editor cannot hold whole is not edited: a save would cut it.
    const int16_t error = LastError();
    if (created) RemoveLetterFile(ctx, fileName);
    ReportFileError(ctx, source, LoadFailureReason(error));
    return notSaved();
  }
  const int blanked = BlankReservedBytes(lines, loaded);
  if (blanked > 0)
    ShowNotice(ctx, {source + ": " + std::to_string(blanked) + " character(s) 255 (no-break space) " +
                         "became blanks. The file is unchanged until the letter is saved."});

  // Reports shown while the editor is open get the screen's usual colours.
  auto report = [&](const std::string& name, const std::string& reason) {
    ScreenContext box = ctx;
    box.TextAttr = textAttr;
    ReportFileError(box, name, reason);
  };
  editor::EditEndings endings;
  endings.mayEnd = [&](const Array<std::string>& text, int inUse, bool changed) {
    if (!EndedWithF1(ctx)) return !changed || AskYes(ctx, {"Discard changes? Y/N"}, false);
    // Unchanged, a stored letter's file holds this text already: it stays
    // as it is, byte for byte.
    if (!changed && !isNew && !fromRescue && blanked == 0) return true;
    int32_t count = inUse + 1;
    if (SaveLines(count, text, fileName) == 0) return true;
    // The file is replaced atomically: the old text is still there, and the
    // editor stays open for another try.
    report(fileName, SaveFailureReason(LastError()));
    return false;
  };
  endings.rescue = [&](const Array<std::string>& text, int inUse, bool changed) {
    // A new letter has no index record yet: its file goes, its text stays.
    const bool keepText = changed || (isNew && !created && !fromRescue);
    int32_t count = inUse + 1;
    const bool textSafe = !keepText || SaveLines(count, text, rescueName) == 0;
    if (isNew && textSafe && platform::RemoveFile(fileName) == 0) ForgetNewLetterFile();
  };
  bool tooLong = false;
  endings.tooLong = [&] { tooLong = true; };
  bool saved = false;
  {
    const editor::ScopedEditEndings scope(std::move(endings));
    saved = RunLetterEditor(app, ctx, lines, loaded);
  }
  ctx.TextAttr = textAttr;
  HideCursor();
  if (tooLong) {
    platform::pc().keyboard.clear();  // the page keys queued for the editor
    if (created) RemoveLetterFile(ctx, fileName);
    ReportFileError(ctx, source, LoadFailureReason(kTooLongWrapped));
    return notSaved();
  }
  if (saved) {
    // A new letter's rescued text goes once its record is written (AddLetter).
    if (fromRescue && !isNew) RemoveRescueFile(ctx, fileName);
    return;
  }
  if (isNew) RemoveLetterFile(ctx, fileName);
  notSaved();
}

// ---- Adding and editing a letter --------------------------------------------

namespace {

// Writes app.letter as record n of letter.idx; after a failure is reported
// the description form comes back with what was typed, so that F1 can try
// again once the cause is mended, or ESC give up. False when given up.
bool StoreLetterIndex(AppState& app, ScreenContext& ctx, int n) {
  for (;;) {
    const FileOutcome written = WriteLetterIndex(app.letter, n);
    if (written.ok()) break;
    ReportIfFailed(ctx, written);
    if (DescribeLetter(app, ctx, true) == 0) return false;
  }
  ForgetNewLetterFile();  // a new letter is stored now
  return true;
}

}  // namespace

void AddLetter(AppState& app, ScreenContext& ctx) {
  if (DeletionBlocksWrites(app, ctx)) return;
  if (app.letterCount >= kMaxRecordCount) {  // the record count is a 16-bit number
    ShowNotice(ctx, {"No more letters can be stored (32767 at most).", "Nothing was added. Delete letters to make room."});
    return;
  }
  if (DescribeLetter(app, ctx) == 0) return;
  const int n = app.letterCount + 1;
  // After a renumbering that found a file in the way, a letter may keep
  // another number's name: that file must not be taken for a new letter.
  if (NamedInLetterIndex(LetterFileName(n)) == 1) {
    ReportFileError(ctx, LetterFileName(n), "already the file of another letter; nothing was added");
    return;
  }
  SetField(app.letter.fileName, LetterFileName(n));
  // A file this add creates is noted, so that a kill before its record is
  // written leaves no letter file behind (a file already there is not ours).
  if (FileExists(LetterFileName(n)) == 0) {
    if (const FileOutcome noted = NoteNewLetterFile(LetterFileName(n)); !noted.ok()) return ReportIfFailed(ctx, noted);
  }
  EditLetterText(app, ctx, LetterFileName(n));
  if (ctx.CharOrRow == platform::ch::Esc) return;
  if (StoreLetterIndex(app, ctx, n)) {
    app.letterCount = static_cast<int16_t>(n);
    RemoveRescueFile(ctx, LetterFileName(n));
  } else {
    RemoveLetterFile(ctx, LetterFileName(n));  // a letter without its record is not stored
  }
}

void EditLetter(AppState& app, ScreenContext& ctx) {
  if (DeletionBlocksWrites(app, ctx) || app.letterCount == 0) return;
  int screen = SaveWholeScreen(ctx);
  PickResult pick = PickList(app, ctx, PickKind::Letters, "Select Letter To Edit ", 8, false);
  if (!pick.cancelled) {
    const int n = pick.chosen;
    LetterIndexRecord record;
    if (const FileOutcome read = ReadLetterIndex(n, record); !read.ok()) {
      ReportIfFailed(ctx, read);
    } else {
      app.letter = record;
      if (DescribeLetter(app, ctx) != 0) {
        EditLetterText(app, ctx, StoredFileName(app.letter));
        if (ctx.CharOrRow != platform::ch::Esc) StoreLetterIndex(app, ctx, n);
      }
    }
  }
  RestoreWholeScreen(ctx, screen);
}
