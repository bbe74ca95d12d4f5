#include "app/letters.h"

#include <cerrno>
#include <cstdio>

#include "app/deletion.h"
#include "app/file_errors.h"
#include "app/new_letter_file.h"
#include "app/pick_list.h"
#include "app/record_files.h"
#include "app/shell.h"
#include "editor/zktedit.h"
#include "platform/array.h"
#include "platform/safe_file.h"
#include "services/field_editor.h"
#include "services/line_files.h"
#include "services/screen_areas.h"
#include "services/strings.h"

namespace {

constexpr int16_t kEsc = 27;
constexpr int16_t kF1Scan = 59;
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

// The reason shown when a letter file cannot be opened for editing.
std::string LoadFailureReason(int16_t error) {
  if (error == -4) return "more than 1300 lines: too long for the editor";
  if (error == -1) return "a line longer than 1023 characters";
  return ReasonOfErrorWord(error);
}

// Removes a letter file; a file already missing is no error.
void RemoveLetterFile(ScreenContext& ctx, const std::string& fileName) {
  if (int error = platform::RemoveFile(fileName))
    ReportFileError(ctx, fileName, ReasonOfErrno(error));
  else
    ForgetNewLetterFile();
}

// Runs the editor over `lines`; true when it ended with F1 (a click at
// column 59 also leaves 59 in ScanOrCol, but with the row in CharOrRow).
bool RunLetterEditor(AppState& app, ScreenContext& ctx, Array<std::string>& lines, int loaded) {
  const Array<std::string> exitKeys{std::string(1, '\x1B'), std::string("\0;", 2)};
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
  return ctx.ScanOrCol == kF1Scan && ctx.CharOrRow == 0 && ctx.LeftButton == 0;
}

// True when a record of letter.idx already names `fileName` (after a
// renumbering that found a file in the way, a letter may keep another
// number's name): that file must not be taken for a new letter.
bool NamedByAnIndexRecord(const std::string& fileName) {
  std::string index;
  if (platform::ReadWholeFile(kLetterIndexFile, index) != 0) return false;
  for (std::size_t at = 0; at + kLetterIndexRecordSize <= index.size(); at += kLetterIndexRecordSize)
    if (StoredFileName(RecordFromBytes<LetterIndexRecord>(std::string_view(index).substr(at))) == fileName)
      return true;
  return false;
}

}  // namespace

std::string LetterFileName(int n) { return std::to_string(n) + ".frm"; }

std::string StoredFileName(const LetterIndexRecord& record) {
  std::string name = FieldText(record.fileName);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
  return name;
}

bool UsableLetterFileName(const std::string& name) {
  return platform::IsPlainFileName(name) && name.find_first_of("?*") == std::string::npos;
}

std::optional<LetterIndexRecord> ReadLetterIndex(int n, int& error) {
  std::string bytes;
  error = ReadRecord(kLetterIndexFile, kLetterIndexRecordSize, n, bytes);
  if (error != 0) return std::nullopt;
  return RecordFromBytes<LetterIndexRecord>(bytes);
}

bool WriteLetterIndex(AppState& app, ScreenContext& ctx, int n) {
  const int error = WriteRecordOrUndo(kLetterIndexFile, kLetterIndexRecordSize, n, RecordBytes(app.letter));
  if (error == 0) {
    ForgetNewLetterFile();  // a new letter is stored now
    return true;
  }
  ReportFileError(ctx, kLetterIndexFile, ReasonOfErrno(error));
  return false;
}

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
      Trim(FieldText(sender.city)) + " , " + FieldText(sender.state) + " " + FieldText(sender.zip),
      FieldText(sender.phone),
      " ",
      "<DATE>",
      " ",
  };
}

int DescribeLetter(AppState& app, ScreenContext& ctx) {
  if (app.letterEditing == 0) {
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
  if (endingChar == kEsc || Trim(FieldText(app.letter.description)).empty()) return 0;
  return 1;
}

void EditLetterText(AppState& app, ScreenContext& ctx, const std::string& fileName) {
  auto notSaved = [&] { ctx.CharOrRow = kEsc; };
  if (!UsableLetterFileName(fileName)) {
    ReportFileError(ctx, fileName, "not a plain file name in the current directory");
    return notSaved();
  }
  const int16_t textAttr = ctx.TextAttr;
  bool created = false;
  if (FileExists(fileName) == 0) {
    int error = platform::ReplaceFileAtomically(fileName, TemplateBytes(app.sender));
    if (error != 0) {
      ReportFileError(ctx, fileName, ReasonOfErrno(error));
      return notSaved();
    }
    created = true;
  }
  Array<std::string> lines(kEditorLines);
  int32_t loaded = 0;
  if (LoadLines(loaded, lines, fileName) != 0) {
    // A partial load would be saved shorter than the file: do not edit it.
    ReportFileError(ctx, fileName, LoadFailureReason(LastError()));
    if (created) RemoveLetterFile(ctx, fileName);
    return notSaved();
  }
  const bool saved = RunLetterEditor(app, ctx, lines, loaded);
  ctx.TextAttr = textAttr;
  if (saved) {
    int32_t count = ctx.LastIndex + 1;
    if (SaveLines(count, lines, fileName) == 0) {
      HideCursor();
      return;
    }
    // SaveLines replaces the file atomically: the old text is still there.
    const int16_t error = LastError();
    ReportFileError(ctx, fileName, error == kDiskFullError ? ReasonOfErrno(ENOSPC) : ReasonOfErrorWord(error));
    if (created) RemoveLetterFile(ctx, fileName);
  } else if (app.letterEditing == 0) {
    RemoveLetterFile(ctx, fileName);
  }
  notSaved();
  HideCursor();
}

void AddLetter(AppState& app, ScreenContext& ctx) {
  if (DeletionBlocksWrites(app, ctx)) return;
  if (app.letterCount >= kMaxRecordCount) {  // the record count is a 16-bit number
    ShowNotice(ctx, {"No more letters can be stored (32767 at most).", "Nothing was added. Delete letters to make room."});
    return;
  }
  if (DescribeLetter(app, ctx) == 0) return;
  const int n = app.letterCount + 1;
  if (NamedByAnIndexRecord(LetterFileName(n))) {
    ReportFileError(ctx, LetterFileName(n), "already the file of another letter; nothing was added");
    return;
  }
  SetField(app.letter.fileName, LetterFileName(n));
  // A file this add creates is noted, so that a kill before its record is
  // written leaves no letter file behind (a file already there is not ours).
  if (FileExists(LetterFileName(n)) == 0) {
    if (int error = NoteNewLetterFile(LetterFileName(n))) return ReportFileError(ctx, kNewLetterNote, ReasonOfErrno(error));
  }
  EditLetterText(app, ctx, LetterFileName(n));
  if (ctx.CharOrRow == kEsc) return;
  if (WriteLetterIndex(app, ctx, n))
    app.letterCount = static_cast<int16_t>(n);
  else
    RemoveLetterFile(ctx, LetterFileName(n));  // a letter without its record is not stored
}

void EditLetter(AppState& app, ScreenContext& ctx) {
  if (DeletionBlocksWrites(app, ctx) || app.letterCount == 0) return;
  int screen = SaveWholeScreen(ctx);
  PickResult pick = PickList(app, ctx, PickKind::Letters, "Select Letter To Edit ", 8, false);
  if (!pick.cancelled) {
    const int n = pick.chosen;
    int error = 0;
    std::optional<LetterIndexRecord> record = ReadLetterIndex(n, error);
    if (!record) {
      ReportFileError(ctx, kLetterIndexFile, ReasonOfErrno(error));
    } else {
      app.letter = *record;
      if (DescribeLetter(app, ctx) != 0) {
        EditLetterText(app, ctx, StoredFileName(app.letter));
        if (ctx.CharOrRow != kEsc) WriteLetterIndex(app, ctx, n);
      }
    }
  }
  RestoreWholeScreen(ctx, screen);
}
