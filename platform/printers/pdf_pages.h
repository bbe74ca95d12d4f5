#pragma once
// Pages drawn as PDF by cairo in one monospaced face (DejaVu Sans Mono,
// found through fontconfig). The 256 codes of code page 437 are laid out
// once as glyphs of the face, as the screen shows them, and every page is
// placed glyph by glyph; the PDF carries the characters too, so a reader
// takes the text back as it was printed.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/printers/paper_page.h"
#include "platform/printers/printer_media.h"

namespace platform {

// Where the 66 lines of a printed page stand on a sheet: the 75-column
// block centred, at least 20 mm from every edge, in 10 to 11 point type.
struct LetterPageLayout {
  double width = 0, height = 0;  // the sheet, in points
  double fontSize = 0;
  double pitch = 0;    // from one line to the next
  double advance = 0;  // from one column to the next
  double left = 0;     // of the first column
  double top = 0;       // of the first line's characters (the face's ascent above its baseline)
  double baseline = 0;  // of the first line
};
inline constexpr int kLetterPageLines = 66;
inline constexpr int kLetterPageColumns = 75;
LetterPageLayout LetterLayoutFor(Media media);

// Empty when the face can be used, otherwise why it cannot.
std::string MonospaceFaceProblem();
// From one character of the face to the next at `size` points (the face's
// advance, the same for every character); 0 without the face.
double MonospaceAdvance(double size);
// How far the face's characters reach above and below their baseline at
// `size` points (the box a reader gives a word); 0 without the face.
double MonospaceAscent(double size);
double MonospaceDescent(double size);

// Takes the PDF's bytes as they are made: 0, or the errno of a failed write.
using PdfSink = std::function<int(std::string_view)>;

// One PDF document being drawn. Drawing after a failure does nothing; the
// failure is reported by finish().
class PdfPages {
 public:
  explicit PdfPages(PdfSink sink);
  ~PdfPages();
  PdfPages(const PdfPages&) = delete;
  PdfPages& operator=(const PdfPages&) = delete;

  // Printed text (code page 437 lines ended by CR LF, as a printer gets
  // them) as pages of 66 lines on sheets of `media`, a last shorter group of
  // lines on a page of its own. A line longer than the 75 columns is set
  // smaller so that all of it fits them.
  void letterPages(std::string_view printed, Media media);
  void page(const PaperPage& page);
  int pageCount() const { return pages_; }
  // Empty while drawing goes well, otherwise why it stopped.
  std::string failure() const;
  // Ends the document: empty, or the reason it could not be made in full.
  std::string finish();

 private:
  struct Drawing;
  std::unique_ptr<Drawing> d_;
  int pages_ = 0;
};

// A whole document at once, for a print system's job: empty or the reason.
std::string PdfOfLetterPages(std::string_view printed, Media media, std::string& pdf);
std::string PdfOfPages(const std::vector<PaperPage>& pages, std::string& pdf);

}  // namespace platform
