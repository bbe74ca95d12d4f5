#pragma once
// The print libraries: the CUPS client (libcups) for print queues, cairo
// and fontconfig for PDF pages. They and the forty-odd libraries they pull in
// are opened at the first print that needs them, not when the program
// starts: the main menu, the editor and the subcommands that print nothing
// start without them. Each table below holds the functions the printing
// code calls, all found when the library is opened; a library that cannot
// be opened, or lacks one of them, is reported in plain words by the
// problem functions and its table is never handed out.
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <cups/cups.h>
#include <fontconfig/fontconfig.h>

#include <string>

namespace platform {

// X(function) for every function of each library the printing code calls.
#define PENWRIGHT_CUPS_FUNCTIONS(X)                                                                          \
  X(cupsAddOption) X(cupsCancelDestJob) X(cupsCopyDestInfo) X(cupsCreateDestJob) X(cupsDoRequest)           \
  X(cupsEncryption) X(cupsFinishDestDocument) X(cupsFreeDestInfo) X(cupsFreeDests) X(cupsFreeOptions)       \
  X(cupsGetNamedDest) X(cupsLastError) X(cupsLastErrorString) X(cupsServer) X(cupsSetServer)                \
  X(cupsStartDestDocument) X(cupsWriteRequestData) X(httpAssembleURIf) X(httpClose) X(httpConnect2)        \
  X(httpSetTimeout) X(ippAddString) X(ippAddStrings) X(ippDelete) X(ippFindAttribute)                       \
  X(ippFindNextAttribute) X(ippGetBoolean) X(ippGetCount) X(ippGetInteger) X(ippGetStatusCode)             \
  X(ippGetString) X(ippNewRequest) X(ippPort)

#define PENWRIGHT_CAIRO_FUNCTIONS(X)                                                                         \
  X(cairo_create) X(cairo_debug_reset_static_data) X(cairo_destroy) X(cairo_font_face_destroy)               \
  X(cairo_font_options_create) X(cairo_font_options_destroy) X(cairo_font_options_set_hint_metrics)         \
  X(cairo_font_options_set_hint_style) X(cairo_ft_font_face_create_for_pattern) X(cairo_glyph_free)         \
  X(cairo_matrix_init_identity) X(cairo_matrix_init_scale) X(cairo_pdf_surface_create_for_stream)           \
  X(cairo_pdf_surface_set_metadata) X(cairo_pdf_surface_set_size) X(cairo_scaled_font_create)              \
  X(cairo_scaled_font_destroy) X(cairo_scaled_font_extents) X(cairo_scaled_font_glyph_extents)              \
  X(cairo_scaled_font_status) X(cairo_scaled_font_text_to_glyphs) X(cairo_set_font_face)                    \
  X(cairo_set_font_options) X(cairo_set_font_size) X(cairo_show_glyphs) X(cairo_show_page) X(cairo_status) \
  X(cairo_status_to_string) X(cairo_surface_destroy) X(cairo_surface_finish) X(cairo_surface_status)

#define PENWRIGHT_FONTCONFIG_FUNCTIONS(X)                                                                    \
  X(FcConfigSubstitute) X(FcDefaultSubstitute) X(FcFini) X(FcFontMatch) X(FcInit) X(FcNameParse)            \
  X(FcPatternDestroy) X(FcPatternGetString)

#define PENWRIGHT_FUNCTION_POINTER(name) decltype(&::name) name = nullptr;
struct CupsFunctions {
  PENWRIGHT_CUPS_FUNCTIONS(PENWRIGHT_FUNCTION_POINTER)
};
struct CairoFunctions {
  PENWRIGHT_CAIRO_FUNCTIONS(PENWRIGHT_FUNCTION_POINTER)
};
struct FontconfigFunctions {
  PENWRIGHT_FONTCONFIG_FUNCTIONS(PENWRIGHT_FUNCTION_POINTER)
};
#undef PENWRIGHT_FUNCTION_POINTER

// Opens the CUPS client library once: empty when it is usable, otherwise
// why not ("the CUPS library cannot be loaded (libcups.so.2: ...)").
std::string CupsLibraryProblem();
// The same for cairo and fontconfig together, which draw every PDF.
std::string PdfLibrariesProblem();

// The functions; only once the matching problem function returned empty.
const CupsFunctions& Cups();
const CairoFunctions& Cairo();
const FontconfigFunctions& Fontconfig();

}  // namespace platform
