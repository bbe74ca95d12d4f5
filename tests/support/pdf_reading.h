#pragma once
// What a PDF reader (poppler's pdftotext and pdfinfo) takes back from a PDF:
// its pages' text and where each word stands.
#include <string>
#include <vector>

namespace testing_support {

// Whether poppler's tools are installed.
bool HavePdfTools();

// The number of pages pdfinfo counts; -1 when it cannot read the file.
int PdfPageCount(const std::string& pdf);

// The text of one page (from 1) as pdftotext gives it, with -layout or
// without; UTF-8.
std::string PdfPageText(const std::string& pdf, int page, bool layout);

// A word and its box, in points from the page's top left corner.
struct PdfWord {
  std::string text;  // UTF-8
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};
struct PdfPageWords {
  double width = 0, height = 0;
  std::vector<PdfWord> words;
};
// Every page with its size and its words, in reading order (pdftotext -bbox).
std::vector<PdfPageWords> PdfWords(const std::string& pdf);

// The standard output of a shell command.
std::string CommandOutput(const std::string& command);

}  // namespace testing_support
