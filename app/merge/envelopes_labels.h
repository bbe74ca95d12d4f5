#pragma once
// Envelopes and address labels for the tagged recipients: the address
// block, the envelope sizes and label sheets, and their pages (for the
// targets that place text) or the typewriter text of an envelope (for a
// device or a file). No screen and no file: the print runs of the command
// line and of the letter list stand on it.
#include <string>
#include <string_view>
#include <vector>

#include "app/stores/app_state.h"
#include "platform/printers/paper_page.h"
#include "platform/printers/printer_media.h"

// A person's address as it is written on an envelope: the name with the
// given names first (as a letterhead turns it), the street, then city,
// state and ZIP on one line ("Springfield, IL 62701"). Every line is
// trimmed with its runs of blanks made one; an empty part leaves no line
// and no comma. Empty when every part is.
std::vector<std::string> AddressBlock(const PersonRecord& person);

// An envelope size and where its window (its address field) lies; lengths
// in millimetres from the top left corner as the envelope is fed.
struct EnvelopeSize {
  const char* name;
  double width, height;
  double windowLeft, windowTop, windowWidth, windowHeight;
  const char* media;  // the print system's name for it
};
const std::vector<EnvelopeSize>& EnvelopeSizes();
// By name, any case; nullptr for none.
const EnvelopeSize* FindEnvelopeSize(std::string_view name);
// The size of the paper's country: DL where the paper is A4, 10 where Letter.
const EnvelopeSize& DefaultEnvelopeSize(platform::Media paper);

// A sheet of address labels: columns by rows of equal labels; lengths in
// millimetres.
struct LabelSheet {
  const char* name;
  platform::Media paper;
  int columns, rows;
  double labelWidth, labelHeight;
  double pitchAcross, pitchDown;  // from one label to the next
  double left, top;               // the first label's corner
  int labels() const { return columns * rows; }
};
const std::vector<LabelSheet>& LabelSheets();
const LabelSheet* FindLabelSheet(std::string_view name);
const LabelSheet& DefaultLabelSheet(platform::Media paper);
// "a4-3x7, a4-3x8, ...", for messages.
std::string LabelSheetNames();
// One line per sheet with its sizes, for the help.
std::string LabelSheetTable();

// Type sizes: the address in this size where it fits its field, in the
// largest size that fits where it does not.
inline constexpr double kEnvelopeAddressPoints = 12;
inline constexpr double kSenderPoints = 9;
inline constexpr double kLabelPoints = 11;
// The largest size up to `largest` in which `lines` fit a field of
// `width` by `height` points (lines 1.15 times their size apart).
double FittingSize(const std::vector<std::string>& lines, double width, double height, double largest);

// The page of one envelope: the sender's address at the top left, the
// recipient's in the window.
platform::PaperPage EnvelopePage(const EnvelopeSize& size, const std::vector<std::string>& sender,
                                 const std::vector<std::string>& recipient);
// The same as a typewriter would put it in the fixed columns (10 to the
// inch, 6 lines to the inch) of the envelope: CR LF lines, as many as the
// envelope is high.
std::string EnvelopeText(const EnvelopeSize& size, const std::vector<std::string>& sender,
                         const std::vector<std::string>& recipient);

// Label sheets filled one address after another, from label `start` (1 is
// the top left, counted along the rows) of the first sheet on.
class LabelPages {
 public:
  LabelPages(const LabelSheet& sheet, int start);
  // Puts the address on the next label; true when that filled the sheet,
  // which page() then holds until the next add.
  bool add(const std::vector<std::string>& address);
  // The sheet being filled, or the one just filled.
  const platform::PaperPage& page() const { return page_; }
  // Whether page() holds addresses of a sheet that is not full: the last
  // sheet, to be printed when the addresses end.
  bool partlyFilled() const { return placed_ > 0 && !full_; }

 private:
  const LabelSheet& sheet_;
  platform::PaperPage page_;
  int next_;        // the label to fill next, from 0
  int placed_ = 0;  // addresses on page_
  bool full_ = false;
};
