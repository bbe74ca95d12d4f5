/*
 * Draws code page 437 text as PDF pages with cairo and passes the PDF's bytes to a sink in
 * batches. One monospaced face is matched and measured on first use; its glyph table and per-point
 * measures serve both layout and drawing, and its problem text is reported when it cannot be used.
 * Letters are cut into lines and sheets, while ready-made pages say where each text goes. Once the
 * sink or cairo fails, further drawing is skipped and the error is kept for failure() and
 * finish(). finish() comes after the last page, since it ends the surface and sends the last
 * batch.
 */
#include "platform/printers/pdf_pages.h"

#include <strings.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/cp437.h"
#include "platform/printers/internal/print_libraries.h"

namespace platform {
namespace {

constexpr const char* kFamily = "DejaVu Sans Mono";
// Bytes gathered before they go to the sink: cairo hands them over in small pieces.
constexpr std::size_t kSinkBatch = 256 * 1024;

// ---- The monospace face and its glyphs --------------------------------------

// The face and, for every code page 437 code, its glyph; made once.
struct Face {
  Face() = default;
  Face(Face&& other) noexcept { *this = std::move(other); }
  Face& operator=(Face&& other) noexcept {
    // Swapped, not copied: the moved-from Face is left with this one's pointer, null for a new
    // Face, so the cairo face is destroyed only once.
    std::swap(face, other.face);
    glyph = other.glyph;
    drawn = other.drawn;
    advancePerPoint = other.advancePerPoint;
    ascentPerPoint = other.ascentPerPoint;
    descentPerPoint = other.descentPerPoint;
    problem = std::move(other.problem);
    return *this;
  }
  // At the end of the program: the font libraries' own caches go too, so a
  // leak checker sees only what the program itself lost.
  ~Face() {
    // Without a cairo face there is nothing to release, and the libraries may not even have
    // loaded. This also keeps a moved-from Face from shutting fontconfig down.
    if (face == nullptr) return;
    Cairo().cairo_font_face_destroy(face);
    // Cairo's static data may be reset only when no cairo object is left, so the face goes first.
    Cairo().cairo_debug_reset_static_data();
    Fontconfig().FcFini();
  }
  cairo_font_face_t* face = nullptr;
  // A code that could not be turned into a glyph keeps 0.
  std::array<unsigned long, 256> glyph{};
  std::array<bool, 256> drawn{};  // blanks (0, 32 and the no-break 255) leave their cell empty
  double advancePerPoint = 0;
  double ascentPerPoint = 0, descentPerPoint = 0;  // the face's reach above and below the baseline
  std::string problem;
};

// The caller destroys the result. Measuring and drawing both use these options, so the advances in
// the layout are those on the page.
cairo_font_options_t* UnhintedOptions() {
  // Unhinted metrics keep every advance the face's own, at any size.
  cairo_font_options_t* options = Cairo().cairo_font_options_create();
  Cairo().cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  Cairo().cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  return options;
}

// The fontconfig match, when it is the family asked for: fontconfig stands
// in another font, perhaps not a monospaced one, for a family it lacks.
FcPattern* MatchFamily() {
  if (Fontconfig().FcInit() == FcFalse) return nullptr;
  FcPattern* wanted = Fontconfig().FcNameParse(reinterpret_cast<const FcChar8*>(kFamily));
  if (wanted == nullptr) return nullptr;
  // Fontconfig expects both substitutions before FcFontMatch.
  Fontconfig().FcConfigSubstitute(nullptr, wanted, FcMatchPattern);
  Fontconfig().FcDefaultSubstitute(wanted);
  FcResult result = FcResultNoMatch;
  FcPattern* match = Fontconfig().FcFontMatch(nullptr, wanted, &result);
  Fontconfig().FcPatternDestroy(wanted);
  if (match == nullptr) return nullptr;
  FcChar8* family = nullptr;
  // The family string belongs to the match and goes with it. Only the match's first family name is
  // compared, without regard to case.
  if (Fontconfig().FcPatternGetString(match, FC_FAMILY, 0, &family) != FcResultMatch ||
      ::strcasecmp(reinterpret_cast<const char*>(family), kFamily) != 0) {
    Fontconfig().FcPatternDestroy(match);
    return nullptr;
  }
  return match;
}

// Every failure returns a Face with `problem` set. The library check comes first because all the
// later steps call into those libraries.
Face MakeFace() {
  Face f;
  if (std::string missing = PdfLibrariesProblem(); !missing.empty()) {
    f.problem = std::move(missing);
    return f;
  }
  FcPattern* match = MatchFamily();
  if (match == nullptr) {
    f.problem = std::string("the font ") + kFamily + " is not installed (fonts-dejavu-core)";
    return f;
  }
  f.face = Cairo().cairo_ft_font_face_create_for_pattern(match);
  Fontconfig().FcPatternDestroy(match);
  cairo_matrix_t size, identity;
  // Measured at size 1000 and divided by 1000, the figures hold per point of font size: an advance
  // of 600 becomes 0.6, which is 6 points in 10-point type.
  Cairo().cairo_matrix_init_scale(&size, 1000, 1000);
  Cairo().cairo_matrix_init_identity(&identity);
  cairo_font_options_t* options = UnhintedOptions();
  cairo_scaled_font_t* scaled = Cairo().cairo_scaled_font_create(f.face, &size, &identity, options);
  Cairo().cairo_font_options_destroy(options);
  if (Cairo().cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS) {
    // The face stays in `f`, whose destructor releases it; only the scaled font has to be
    // destroyed here.
    f.problem = std::string("the font ") + kFamily + ": " + Cairo().cairo_status_to_string(Cairo().cairo_scaled_font_status(scaled));
    Cairo().cairo_scaled_font_destroy(scaled);
    return f;
  }
  cairo_font_extents_t extents;
  Cairo().cairo_scaled_font_extents(scaled, &extents);
  f.ascentPerPoint = extents.ascent / 1000;
  f.descentPerPoint = extents.descent / 1000;
  for (int code = 0; code < 256; ++code) {
    f.drawn[static_cast<std::size_t>(code)] = code != 0 && code != ' ' && code != 255;
    std::string utf8;
    AppendUtf8(utf8, Cp437ToUnicode(static_cast<uint8_t>(code)));
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    // Cairo allocates the glyph array because `glyphs` goes in as null; it is freed after each
    // code, whether or not the conversion worked.
    if (Cairo().cairo_scaled_font_text_to_glyphs(scaled, 0, 0, utf8.data(), static_cast<int>(utf8.size()), &glyphs, &count,
                                         nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
        count > 0) {
      f.glyph[static_cast<std::size_t>(code)] = glyphs[0].index;
      // In a monospaced face one character's advance stands for all. If 'M' gives none, the
      // advance stays 0 and the check after the loop reports the face as unusable.
      if (code == 'M') {
        cairo_text_extents_t extents;
        Cairo().cairo_scaled_font_glyph_extents(scaled, glyphs, 1, &extents);
        f.advancePerPoint = extents.x_advance / 1000;
      }
    }
    Cairo().cairo_glyph_free(glyphs);
  }
  Cairo().cairo_scaled_font_destroy(scaled);
  if (f.advancePerPoint <= 0) f.problem = std::string("the font ") + kFamily + " has no usable glyphs";
  return f;
}

// Made at the first call and kept to the end of the program, a failure included: a font installed
// meanwhile is not noticed until the next start.
const Face& TheFace() {
  static const Face face = MakeFace();
  return face;
}

// ---- Sheets and the letter on them ------------------------------------------

double SheetWidth(Media media) { return media == Media::Letter ? 612 : 595.2756; }
// In points: Letter is 11 inches × 72 = 792, A4 is 297 mm × 72 / 25.4 = 841.8898. Any medium other
// than Letter is treated as A4.
double SheetHeight(Media media) { return media == Media::Letter ? 792 : 841.8898; }

}  // namespace

LetterPageLayout LetterLayoutFor(Media media) {
  LetterPageLayout l;
  l.width = SheetWidth(media);
  l.height = SheetHeight(media);
  // The largest type and line pitch whose block leaves 20 mm and a little
  // more on both sides and above and below the 66 lines.
  l.fontSize = media == Media::Letter ? 10 : 10.5;
  l.pitch = media == Media::Letter ? 10.25 : 11;
  const Face& f = TheFace();
  // Without a usable face, fixed ratios stand in for the measured ones, so a layout can be
  // computed even when nothing can be drawn.
  l.advance = f.problem.empty() ? f.advancePerPoint * l.fontSize : 0.6 * l.fontSize;
  const double ascent = f.problem.empty() ? f.ascentPerPoint * l.fontSize : 0.9 * l.fontSize;
  const double descent = f.problem.empty() ? f.descentPerPoint * l.fontSize : 0.25 * l.fontSize;
  l.left = (l.width - kLetterPageColumns * l.advance) / 2;
  // Centred from the top of the first line's characters to the bottom of the last's.
  const double blockHeight = (kLetterPageLines - 1) * l.pitch + ascent + descent;
  l.top = (l.height - blockHeight) / 2;
  l.baseline = l.top + ascent;
  return l;
}

// Empty when the face can be used; the first call may be the one that loads and measures it.
std::string MonospaceFaceProblem() { return TheFace().problem; }

// Gives 0 when the face could not be made, unlike LetterLayoutFor, which falls back to fixed
// ratios.
double MonospaceAdvance(double size) { return TheFace().advancePerPoint * size; }
double MonospaceAscent(double size) { return TheFace().ascentPerPoint * size; }
double MonospaceDescent(double size) { return TheFace().descentPerPoint * size; }

// ---- Drawing the pages ------------------------------------------------------

struct PdfPages::Drawing {
  // Returns 0 or an errno value, which is later worded with strerror.
  PdfSink sink;
  std::string batch;
  // The first error stays; after it nothing more is handed to the sink.
  int sinkError = 0;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  double size = 0;  // the font size set on cr
  double pageWidth = 0, pageHeight = 0;  // the page size set on the surface
  std::vector<cairo_glyph_t> glyphs;
  std::vector<cairo_glyph_t> longLine;

  // Cairo's output callback, with the Drawing as its closure. Since bytes are batched, a sink
  // error may belong to data that cairo handed over in earlier calls.
  static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length) {
    auto* d = static_cast<Drawing*>(closure);
    if (d->sinkError != 0) return CAIRO_STATUS_WRITE_ERROR;
    d->batch.append(reinterpret_cast<const char*>(data), length);
    if (d->batch.size() >= kSinkBatch) d->flush();
    return d->sinkError == 0 ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
  }
  void flush() {
    if (sinkError == 0 && !batch.empty()) sinkError = sink(batch);
    // Cleared after a failure too, so the batch cannot keep growing once the sink has stopped
    // taking data.
    batch.clear();
  }
  // False without a face, after finish(), and after an error from the sink or cairo; failure()
  // then tells which.
  bool usable() const {
    return cr != nullptr && sinkError == 0 && Cairo().cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  }
  // To be called before anything is drawn on a page: cairo applies the size to the current page
  // and those after it.
  void setPageSize(double width, double height) {
    if (width == pageWidth && height == pageHeight) return;
    Cairo().cairo_pdf_surface_set_size(surface, width, height);
    pageWidth = width;
    pageHeight = height;
  }
  void setSize(double s) {
    if (s == size) return;
    Cairo().cairo_set_font_size(cr, s);
    size = s;
  }
  // Shows the gathered glyphs at one font size and empties the vector, which keeps its capacity
  // for the next use.
  void show(std::vector<cairo_glyph_t>& g, double s) {
    if (g.empty()) return;
    setSize(s);
    Cairo().cairo_show_glyphs(cr, g.data(), static_cast<int>(g.size()));
    g.clear();
  }
  // The glyphs of `text` from (x, y) on, `advance` apart, into `out`. The
  // blanks between words are the face's space, so the PDF says where a
  // word ends as plainly as a text file does (and needs no offset there).
  static void Place(std::string_view text, double x, double y, double advance, std::vector<cairo_glyph_t>& out) {
    const Face& f = TheFace();
    // Trailing blanks are dropped, so a line of blanks alone places no glyph.
    std::size_t last = text.size();
    while (last > 0 && !f.drawn[static_cast<unsigned char>(text[last - 1])]) --last;
    bool begun = false;
    for (std::size_t i = 0; i < last; ++i) {
      const auto code = static_cast<unsigned char>(text[i]);
      // Leading blanks get no glyph but still take up their cells, as x is counted from the index.
      // With an advance of 6, " A B" puts A at x + 6, a space glyph at x + 12 and B at x + 18.
      if (f.drawn[code] || (begun && code == ' ')) {
        out.push_back({f.glyph[code], x + static_cast<double>(i) * advance, y});
        begun = true;
      }
    }
  }
};

PdfPages::PdfPages(PdfSink sink) : d_(std::make_unique<Drawing>()) {
  d_->sink = std::move(sink);
  const Face& f = TheFace();
  // `cr` stays null here, so the drawing calls do nothing and failure() and finish() report the
  // face's problem.
  if (!f.problem.empty()) return;
  // Cairo keeps the Drawing's address for its callback; the Drawing is on the heap, so that
  // address stays good for the surface's life.
  d_->surface = Cairo().cairo_pdf_surface_create_for_stream(&Drawing::Write, d_.get(), SheetWidth(Media::A4),
                                                    SheetHeight(Media::A4));
  Cairo().cairo_pdf_surface_set_metadata(d_->surface, CAIRO_PDF_METADATA_CREATOR, "Penwright");
  d_->pageWidth = SheetWidth(Media::A4);
  d_->pageHeight = SheetHeight(Media::A4);
  d_->cr = Cairo().cairo_create(d_->surface);
  Cairo().cairo_set_font_face(d_->cr, f.face);
  cairo_font_options_t* options = UnhintedOptions();
  Cairo().cairo_set_font_options(d_->cr, options);
  Cairo().cairo_font_options_destroy(options);
  d_->glyphs.reserve(kLetterPageLines * kLetterPageColumns);
}

// If finish() was not called, destroying the surface makes cairo write out its remaining bytes
// through Write, so whatever the sink refers to must still exist.
PdfPages::~PdfPages() {
  if (d_->cr != nullptr) Cairo().cairo_destroy(d_->cr);
  if (d_->surface != nullptr) Cairo().cairo_surface_destroy(d_->surface);
}

// Each call begins on a new page and ends its last one, however short. Empty text gives no page.
void PdfPages::letterPages(std::string_view printed, Media media) {
  if (!d_->usable()) return;
  const LetterPageLayout l = LetterLayoutFor(media);
  int row = 0;
  const auto endPage = [&] {
    // Lines of normal width gather in `glyphs` and are shown in one call for the whole sheet.
    d_->show(d_->glyphs, l.fontSize);
    Cairo().cairo_show_page(d_->cr);
    ++pages_;
    row = 0;
  };
  for (std::size_t at = 0; at < printed.size();) {
    if (row == 0) d_->setPageSize(l.width, l.height);
    std::size_t end = printed.find("\r\n", at);
    // The last line may lack its CR LF, and a final CR LF adds no empty line: both "A\r\nB" and
    // "A\r\nB\r\n" are two rows.
    const std::size_t next = end == std::string_view::npos ? printed.size() : end + 2;
    if (end == std::string_view::npos) end = printed.size();
    const std::string_view line = printed.substr(at, end - at);
    const double y = l.baseline + row * l.pitch;
    if (line.size() <= static_cast<std::size_t>(kLetterPageColumns)) {
      Drawing::Place(line, l.left, y, l.advance, d_->glyphs);
    } else {
      // An overlong line is shrunk to the full line width: at twice kLetterPageColumns characters
      // the scale is 0.5, so font size and advance are both halved. It has its own vector because
      // it is shown at its own size, while the sheet's other glyphs still wait.
      const double scale = static_cast<double>(kLetterPageColumns) / static_cast<double>(line.size());
      Drawing::Place(line, l.left, y, l.advance * scale, d_->longLine);
      d_->show(d_->longLine, l.fontSize * scale);
    }
    at = next;
    // A full sheet sets `row` back to 0, so text that exactly fills it does not bring a blank page
    // after it.
    if (++row == kLetterPageLines) endPage();
  }
  if (row > 0) endPage();
}

// A page without texts still comes out, as a blank sheet of its size.
void PdfPages::page(const PaperPage& page) {
  if (!d_->usable()) return;
  d_->setPageSize(page.width, page.height);
  for (const PlacedText& t : page.texts) {
    Drawing::Place(t.text, t.x, t.y, MonospaceAdvance(t.size), d_->glyphs);
    // Shown text by text, as each may have its own font size.
    d_->show(d_->glyphs, t.size);
  }
  Cairo().cairo_show_page(d_->cr);
  ++pages_;
}

std::string PdfPages::failure() const {
  // Asked first because without a face `cr` is null too, and the next reasons would hide the real
  // one.
  if (const std::string& problem = TheFace().problem; !problem.empty()) return problem;
  if (d_->sinkError != 0) return std::strerror(d_->sinkError);
  if (d_->cr == nullptr) return "the PDF was already finished";
  if (Cairo().cairo_status(d_->cr) != CAIRO_STATUS_SUCCESS) return Cairo().cairo_status_to_string(Cairo().cairo_status(d_->cr));
  return "";
}

std::string PdfPages::finish() {
  if (const std::string& problem = TheFace().problem; !problem.empty()) return problem;
  if (d_->cr == nullptr) return "the PDF was already finished";
  // The context's status has to be read before the context is destroyed.
  const cairo_status_t drawn = Cairo().cairo_status(d_->cr);
  Cairo().cairo_destroy(d_->cr);
  d_->cr = nullptr;
  // Cairo writes the rest of the PDF during this call, so the last flush must come after it.
  Cairo().cairo_surface_finish(d_->surface);
  const cairo_status_t written = Cairo().cairo_surface_status(d_->surface);
  Cairo().cairo_surface_destroy(d_->surface);
  d_->surface = nullptr;
  d_->flush();
  // The sink's error goes first: cairo would only report a general write error for it, while the
  // errno value names the cause.
  if (d_->sinkError != 0) return std::strerror(d_->sinkError);
  if (drawn != CAIRO_STATUS_SUCCESS) return Cairo().cairo_status_to_string(drawn);
  if (written != CAIRO_STATUS_SUCCESS) return Cairo().cairo_status_to_string(written);
  return "";
}

namespace {

// ---- A whole PDF in memory --------------------------------------------------

PdfSink IntoString(std::string& pdf) {
  // The sink keeps a reference, so `pdf` must outlive the PdfPages that uses it; what it held
  // before is dropped.
  pdf.clear();
  return [&pdf](std::string_view bytes) {
    pdf.append(bytes);
    return 0;
  };
}

}  // namespace

// Returns an empty string on success; only then is `pdf` a complete document.
std::string PdfOfLetterPages(std::string_view printed, Media media, std::string& pdf) {
  PdfPages pages(IntoString(pdf));
  pages.letterPages(printed, media);
  return pages.finish();
}

std::string PdfOfPages(const std::vector<PaperPage>& list, std::string& pdf) {
  PdfPages pages(IntoString(pdf));
  // Errors need no check inside the loop: after one, page() does nothing, and finish() returns the
  // reason.
  for (const PaperPage& page : list) pages.page(page);
  return pages.finish();
}

}  // namespace platform
