/*
 * Opens the print libraries on first use and hands out their function tables. Each opener fills a
 * static table by running the header's function list through a find macro, and stores the
 * library's problem text beside it. The problem functions return that text; the accessors go
 * through Checked, which aborts if it is not empty. Callers therefore ask the problem function
 * first, then use the table.
 */
#include "platform/printers/internal/print_libraries.h"

#include <cstdio>
#include <cstdlib>

#include "platform/shared_library.h"

namespace platform {
namespace {

template <class Functions>
struct Opened {
  Functions functions;
  std::string problem;
};

const Opened<CupsFunctions>& CupsOpened() {
  // The static is built once, on the first call, and a failure is kept too: a library missing then
  // is not tried again in this run.
  static const Opened<CupsFunctions> opened = [] {
    Opened<CupsFunctions> o;
    SharedLibrary library("libcups.so.2", "the CUPS library");
#define PENWRIGHT_FIND(name) library.find(#name, o.functions.name);
    PENWRIGHT_CUPS_FUNCTIONS(PENWRIGHT_FIND)
#undef PENWRIGHT_FIND
    o.problem = library.problem();
    return o;
  }();
  return opened;
}

struct PdfFunctions {
  FontconfigFunctions fontconfig;
  CairoFunctions cairo;
};

const Opened<PdfFunctions>& PdfOpened() {
  static const Opened<PdfFunctions> opened = [] {
    Opened<PdfFunctions> o;
    SharedLibrary fontconfig("libfontconfig.so.1", "the font library fontconfig");
#define PENWRIGHT_FIND(name) fontconfig.find(#name, o.functions.fontconfig.name);
    PENWRIGHT_FONTCONFIG_FUNCTIONS(PENWRIGHT_FIND)
#undef PENWRIGHT_FIND
    o.problem = fontconfig.problem();
    // One problem text covers both libraries, so without fontconfig cairo is not tried, and
    // Cairo() aborts just as Fontconfig() does.
    if (!o.problem.empty()) return o;
    SharedLibrary cairo("libcairo.so.2", "the PDF library cairo");
#define PENWRIGHT_FIND(name) cairo.find(#name, o.functions.cairo.name);
    PENWRIGHT_CAIRO_FUNCTIONS(PENWRIGHT_FIND)
#undef PENWRIGHT_FIND
    o.problem = cairo.problem();
    return o;
  }();
  return opened;
}

// A table handed out before its library was found usable is a mistake in
// the printing code; it stops here rather than calling through a null pointer.
template <class Functions>
const Functions& Checked(const Opened<Functions>& opened) {
  if (!opened.problem.empty()) {
    std::fprintf(stderr, "penwright: a print library was used without being loaded: %s\n", opened.problem.c_str());
    std::abort();
  }
  return opened.functions;
}

}  // namespace

std::string CupsLibraryProblem() { return CupsOpened().problem; }
std::string PdfLibrariesProblem() { return PdfOpened().problem; }

const CupsFunctions& Cups() { return Checked(CupsOpened()); }
const CairoFunctions& Cairo() { return Checked(PdfOpened()).cairo; }
const FontconfigFunctions& Fontconfig() { return Checked(PdfOpened()).fontconfig; }

}  // namespace platform
