/*
 * Shows a letter merged for one recipient at a time and lets the keys move through the text and
 * the recipients. The letter's lines are read once; each change of recipient reads that person's
 * record, merges and checks the letter again and goes back to the top left. Drawing uses only the
 * stored rows, findings and scroll position, so scrolling needs no new merge. The screen is saved
 * before the preview and put back after it, even when loading fails. Reading a letter's lines from
 * its file is a function of its own, open to other callers.
 */
#include "app/screens/preview.h"

#include <algorithm>
#include <optional>

#include "app/merge/letter_check.h"
#include "app/merge/merge.h"
#include "app/screens/file_errors.h"
#include "app/screens/pick_list.h"
#include "app/screens/whole_screen.h"
#include "app/stores/error_texts.h"
#include "app/stores/letter_store.h"
#include "app/stores/recipient_store.h"
#include "app/stores/record_files.h"
#include "platform/keycodes.h"
#include "platform/pc.h"
#include "platform/safe_file.h"
#include "services/line_files.h"
#include "services/mouse.h"
#include "services/sound.h"
#include "services/strings.h"
#include "widgets/key_reader.h"

namespace {

constexpr int kTitleRow = 1;
constexpr int kFirstTextRow = 2;
constexpr int kLastTextRow = 24;
// Rows 2 to 24 make 23 text rows, so a page step is 22.
constexpr int kTextRows = kLastTextRow - kFirstTextRow + 1;
// A page is one row less than the text rows: an 80x24 terminal does not show
// row 24, and with this step every line still comes onto the rows it shows.
constexpr int kPageStep = kTextRows - 1;
constexpr int kFindingsRow = 25;
constexpr int kCols = 80;
constexpr int kSideStep = 10;
constexpr char kDash = static_cast<char>(0xC4);  // the horizontal line: the screen's dash

// Pads with blanks or cuts to exactly `width`, so that a drawn row leaves nothing of the earlier
// one behind.
std::string Fitted(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// load must succeed before run, which draws at once from what load has stored. The AppState is
// held by reference and must outlive the object; the context is a copy, so key reading does not
// change the caller's.
class Preview {
 public:
  // The date is taken once, so every recipient in one preview gets the same one. Zero elements are
  // skipped: 5, 2, 0, 0 leaves the recipients 5 and 2.
  Preview(const AppState& app, const ScreenContext& ctx, const Array<int16_t>& tagged)
      : app_(app), ctx_(ctx), date_(DateText(platform::pc().localTime())) {
    for (int i = 1; i <= tagged.ubound(); ++i)
      if (tagged[i] != 0) recipients_.push_back(tagged[i]);
  }

  bool load(int letterNumber);
  void run();

 private:
  bool merge();
  void draw() const;
  void drawTitle() const;
  void drawFindings() const;
  void scrollTo(int top, int left);
  // False only when the next recipient could not be merged, which ends the preview.
  bool step(int by);
  void refuse() const;
  // The highest first row. With 60 rows it is 60 - 22 = 38, which puts the last line on screen row
  // 23 and leaves row 24 blank; 22 rows or fewer do not scroll.
  int lastTop() const { return std::max(0, static_cast<int>(rows_.size()) - kPageStep); }
  // drawFindings and scrollTo both measure this text, prefix included, so the scroll limit fits
  // what is drawn.
  std::string findingsText() const { return " Check: " + findings_; }

  const AppState& app_;
  ScreenContext ctx_;
  std::string date_;
  std::vector<int> recipients_;  // record numbers, in list order
  std::vector<std::string> letterLines_;
  // Counts from 0; the title shows it plus 1.
  int index_ = 0;  // into recipients_
  std::string name_;
  std::vector<PreviewRow> rows_;
  std::size_t widest_ = 0;
  std::string findings_;
  int top_ = 0;
  int left_ = 0;
};

// ---- Loading and merging ----------------------------------------------------

bool Preview::load(int letterNumber) {
  LetterIndexRecord letter;
  if (const FileOutcome read = ReadLetterIndex(letterNumber, letter); !read.ok()) {
    ReportIfFailed(ctx_, read);
    return false;
  }
  // ReadLetterLines has reported its own failure by the time it returns false.
  if (!ReadLetterLines(letter, ctx_, letterLines_)) return false;
  return merge();
}

// Merges the letter for the recipient shown, with the print run's functions.
bool Preview::merge() {
  // With nobody tagged the letter is merged for a record of blanks, so it can still be looked at.
  PersonRecord recipient = PersonFromBytes(std::string(kPersonRecordSize, ' '));
  if (!recipients_.empty()) {
    std::string bytes;
    if (int error = ReadRecord(kRecipientFile, kPersonRecordSize, recipients_[static_cast<std::size_t>(index_)], bytes);
        error != 0) {
      ReportFileError(ctx_, kRecipientFile, ReasonOfErrno(error));
      return false;
    }
    recipient = PersonFromBytes(bytes);
  }
  name_ = Trim(FieldText(recipient.name));
  std::string printed;
  LetterMerge(letterLines_).appendPages(recipient, app_.sender, date_, printed);
  rows_ = PreviewRows(printed);
  widest_ = 0;
  // Page marks have empty text and so do not widen the sideways scroll.
  for (const PreviewRow& row : rows_) widest_ = std::max(widest_, row.text.size());
  const LetterFindings findings = CheckLetter(letterLines_, recipient, app_.sender, date_);
  std::vector<ValueFinding> readsWrong = CheckPlaceholderSpelling(letterLines_);
  for (ValueFinding& f : CheckValues(letterLines_, recipient, app_.sender, date_)) readsWrong.push_back(std::move(f));
  const std::string more = ValueFindingsText(readsWrong);
  // Without value findings the general text stands alone, even when it has no finding to tell.
  // With value findings only, those stand alone; with both, they are joined by "; ".
  findings_ = more.empty() ? FindingsText(findings) : findings.empty() ? more : FindingsText(findings) + "; " + more;
  // The new text may be shorter or narrower than the last, so the old scroll position could lie
  // outside it.
  top_ = left_ = 0;
  return true;
}

// ---- Drawing ----------------------------------------------------------------

void Preview::drawTitle() const {
  const std::string title =
      recipients_.empty() ? "Preview: no recipient tagged, nothing to print"
                          : PreviewTitle(name_, index_ + 1, static_cast<int>(recipients_.size()));
  const std::string keys = "n/p recipient  ESC back ";
  std::string row = Fitted(" " + title, kCols);
  // The key help is 24 characters long and starts in column 57. It is written only beside a title
  // of at most 53 characters; a longer title keeps the row to itself.
  if (title.size() + 2 + keys.size() < kCols) row.replace(kCols - keys.size(), keys.size(), keys);
  PrintAtAttr(row, kTitleRow, 1, ctx_.BarAttr);
}

// A check line longer than the row scrolls sideways with the text (Left, Right).
void Preview::drawFindings() const {
  const std::string text = findingsText();
  // Stops where the end of the text meets the right edge: a line of 100 characters starts at
  // offset 20 at most, though the letter may scroll further. A line that fits the row stays at 0.
  const std::size_t from = std::min(static_cast<std::size_t>(left_), text.size() > kCols ? text.size() - kCols : 0);
  PrintAtAttr(Fitted(text.substr(from), kCols), kFindingsRow, 1, ctx_.HelpAttr);
}

void Preview::draw() const {
  // The mouse stays hidden on return; run shows it again before it waits for a key.
  MouseHide();
  drawTitle();
  for (int r = 0; r < kTextRows; ++r) {
    const std::size_t i = static_cast<std::size_t>(top_ + r);
    const int screenRow = kFirstTextRow + r;
    // Rows past the end are blanked, so that nothing of a longer text or the list stays on the
    // screen.
    if (i >= rows_.size()) {
      PrintAtAttr(std::string(kCols, ' '), screenRow, 1, ctx_.TextAttr);
    } else if (rows_[i].page != 0) {
      // A page mark ignores the sideways scroll, so its label can be read at any position.
      std::string mark(kCols, kDash);
      const std::string label = " page " + std::to_string(rows_[i].page) + " ";
      mark.replace(4, label.size(), label);
      PrintAtAttr(mark, screenRow, 1, ctx_.FrameAttr);
    } else {
      const std::string& text = rows_[i].text;
      // substr throws when it starts past the end, and a short line may end to the left of the
      // scroll position.
      const std::string shown =
          static_cast<std::size_t>(left_) < text.size() ? text.substr(static_cast<std::size_t>(left_), kCols) : "";
      PrintAtAttr(Fitted(shown, kCols), screenRow, 1, ctx_.TextAttr);
    }
  }
  drawFindings();
}

// ---- Moving, and the keys ---------------------------------------------------

void Preview::scrollTo(int top, int left) {
  // The wider of letter and check line sets the limit: at 100 characters, `left` goes up to 20. A
  // step too far is cut to the edge, and only a key that moves nothing is refused.
  const int widest = static_cast<int>(std::max(widest_, findingsText().size()));
  top = std::clamp(top, 0, lastTop());
  left = std::clamp(left, 0, std::max(0, widest - kCols));
  if (top == top_ && left == left_) return refuse();
  top_ = top;
  left_ = left;
  draw();
}

bool Preview::step(int by) {
  const int next = index_ + by;
  // Stepping past either end sounds but returns true, so the preview goes on. With no recipients
  // each step ends here, before merge could index the empty list.
  if (next < 0 || next >= static_cast<int>(recipients_.size())) {
    refuse();
    return true;
  }
  // Set before merge, which reads the recipient at index_.
  index_ = next;
  if (!merge()) return false;
  draw();
  return true;
}

void Preview::refuse() const {
  if (ctx_.ErrorSound == 0) PlaySound(kWarningSound);
}

void Preview::run() {
  draw();
  std::string key;
  for (;;) {
    ScreenContext& c = ctx_;
    MouseShow();
    // Reads again until ScanOrCol is set, so a read that brings nothing does not count as a key.
    do ReadKeyMouse(c, key, 0);
    while (c.ScanOrCol == 0);
    MouseHide();
    if (c.RightButton != 0) return;  // the right click stands for ESC
    // A left click is ignored without a sound.
    if (c.LeftButton != 0) continue;
    if (c.CharOrRow == platform::ch::Esc) return;
    // A zero character marks a key known only by its scan code, which the switch below handles.
    const bool extended = c.CharOrRow == 0;
    const char ch = static_cast<char>(c.CharOrRow);
    namespace scan = platform::scan;
    if (!extended && (ch == 'n' || ch == 'N' || ch == 'p' || ch == 'P')) {
      if (!step(ch == 'n' || ch == 'N' ? 1 : -1)) return;
      continue;
    }
    if (!extended) {
      refuse();
      continue;
    }
    switch (c.ScanOrCol) {
      case scan::CtrlPgDn:
        // The read error has already been reported, and no merged text for this recipient exists
        // to show.
        if (!step(1)) return;
        break;
      case scan::CtrlPgUp:
        if (!step(-1)) return;
        break;
      case scan::Up: scrollTo(top_ - 1, left_); break;
      case scan::Down: scrollTo(top_ + 1, left_); break;
      case scan::PgUp: scrollTo(top_ - kPageStep, left_); break;
      case scan::PgDn: scrollTo(top_ + kPageStep, left_); break;
      // Home also returns to the left edge, while End keeps the sideways position.
      case scan::Home:
      case scan::CtrlHome: scrollTo(0, 0); break;
      case scan::End:
      case scan::CtrlEnd: scrollTo(lastTop(), left_); break;
      case scan::Left: scrollTo(top_, left_ - kSideStep); break;
      case scan::Right: scrollTo(top_, left_ + kSideStep); break;
      default: refuse();
    }
  }
}

}  // namespace

// ---- What the preview shows, and the letter's lines -------------------------

std::vector<PreviewRow> PreviewRows(std::string_view printed) {
  // Lines are split at CR LF; empty input gives no rows.
  std::vector<PreviewRow> rows;
  int line = 0;
  std::size_t start = 0;
  while (start < printed.size()) {
    std::size_t end = printed.find("\r\n", start);
    // A last line without CR LF runs to the end of the text.
    if (end == std::string_view::npos) end = printed.size();
    // `line` counts printed lines, not marks, so marks do not shift the page breaks. Page 1 has no
    // mark; when `line` equals kPageLines, the mark for page 2 goes in before that line.
    if (line > 0 && line % kPageLines == 0) rows.push_back(PreviewRow{"", line / kPageLines + 1});
    rows.push_back(PreviewRow{std::string(printed.substr(start, end - start)), 0});
    ++line;
    // After a closing CR LF this is the end of the text, so no empty row is added.
    start = end + 2;
  }
  return rows;
}

// `index` counts from 1 here: 2 and 1000 give "2 of 1,000".
std::string PreviewTitle(const std::string& name, int index, int count) {
  return "Preview: " + name + " " + kDash + " " + GroupedCount(index) + " of " + GroupedCount(count);
}

void PreviewLetter(const AppState& app, const ScreenContext& ctx, const Array<int16_t>& tagged, int letterNumber) {
  ScreenContext screen = ctx;
  const int saved = SaveWholeScreen(screen);
  Preview preview(app, ctx, tagged);
  // A failed load has shown its error, so the preview is skipped and the screen is still put back.
  if (preview.load(letterNumber)) preview.run();
  RestoreWholeScreen(screen, saved);
}

// The name is checked before the file is opened. Both failures are reported here, and `lines` is
// replaced only on success.
bool ReadLetterLines(const LetterIndexRecord& letter, ScreenContext& ctx, std::vector<std::string>& lines) {
  const std::string fileName = StoredFileName(letter);
  if (!UsableLetterFileName(fileName)) {
    ReportFileError(ctx, fileName, UnusableLetterFileReason(fileName));
    return false;
  }
  std::string bytes;
  if (int error = platform::ReadWholeFile(fileName, bytes, kLetterFileLimit); error != 0) {
    ReportFileError(ctx, fileName, ReasonOfErrno(error));
    return false;
  }
  lines = LetterFileLines(bytes);
  return true;
}
