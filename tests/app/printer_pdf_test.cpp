// The pdf: target read back by another program: the text that a file:
// target receives is what the PDF shows, page by page and column by column,
// with the margins of a letter, and nothing half-made is ever left behind.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/merge/merge.h"
#include "platform/printers/printer_port.h"
#include "platform/safe_file.h"
#include "services/printer_status.h"
#include "tests/support/environment.h"
#include "tests/support/pdf_reading.h"
#include "tests/support/session.h"

namespace {

namespace fs = std::filesystem;
using testing_support::PrinterTarget;
using testing_support::Session;
using Env = testing_support::ScopedEnv;

constexpr double kMm = 72.0 / 25.4;
// DejaVu Sans Mono: every character is 1233/2048 of the type size wide.
constexpr double kAdvancePerPoint = 1233.0 / 2048.0;

// The C library's conversion, independent of the program's table, for the
// codes 128-255.
std::string IconvCp437ToUtf8(const std::string& in) {
  iconv_t cd = ::iconv_open("UTF-8", "CP437");
  if (cd == reinterpret_cast<iconv_t>(-1)) return "iconv has no CP437";
  std::string out(in.size() * 4, '\0');
  char* src = const_cast<char*>(in.data());
  std::size_t srcLeft = in.size();
  char* dst = out.data();
  std::size_t dstLeft = out.size();
  ::iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  ::iconv_close(cd);
  out.resize(out.size() - dstLeft);
  return out;
}

// Codes 1-31 and 127 as the screen shows them, written out by hand.
constexpr std::string_view kSymbols = "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
constexpr std::string_view kHouse = "⌂";

// Code page 437 text as the screen shows it, in UTF-8.
std::string ScreenUtf8(const std::string& cp437) {
  std::string out;
  for (const char c : cp437) {
    const auto code = static_cast<unsigned char>(c);
    if (code >= 1 && code < 32) {
      // The code's symbol: the code-th UTF-8 sequence of the list.
      std::size_t at = 0;
      for (int k = 1; k < code; ++k)
        do ++at;
        while ((static_cast<unsigned char>(kSymbols[at]) & 0xC0) == 0x80);
      std::size_t end = at + 1;
      while (end < kSymbols.size() && (static_cast<unsigned char>(kSymbols[end]) & 0xC0) == 0x80) ++end;
      out += kSymbols.substr(at, end - at);
    } else if (code == 127) {
      out += kHouse;
    } else {
      out += IconvCp437ToUtf8(std::string(1, c));
    }
  }
  return out;
}

std::string Contents(const fs::path& path) {
  std::string bytes;
  platform::ReadWholeFile(path.string(), bytes);
  return bytes;
}

bool Print(const std::string& letter, std::string* why = nullptr) {
  std::string error;
  auto job = platform::OpenPrinterJob(error);
  const bool printed = job && job->write(letter, error) && job->finish(error);
  if (why != nullptr) *why = error;
  return printed;
}

// Prints the letters (as a print run lays them out) in one run on `target`.
void PrintRun(const std::string& target, const std::vector<std::vector<std::string>>& letters) {
  const PrinterTarget printer(target);
  platform::PrinterRun run;
  for (const std::vector<std::string>& letter : letters) {
    ASSERT_EQ(PrinterStatus(1), 16) << PrinterNotReadyReason();
    ASSERT_TRUE(Print(PrintedPages(letter)));
  }
  std::string error;
  ASSERT_TRUE(run.finish(error)) << error;
}

// The printed bytes as pages of 66 lines each, without their CR LF.
std::vector<std::vector<std::string>> PagesOf(const std::string& printed) {
  std::vector<std::vector<std::string>> pages;
  std::size_t at = 0;
  while (at < printed.size()) {
    if (pages.empty() || pages.back().size() == 66) pages.emplace_back();
    const std::size_t end = printed.find("\r\n", at);
    pages.back().push_back(printed.substr(at, end - at));
    at = end + 2;
  }
  return pages;
}

std::string WithoutTrailingBlanks(std::string line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// What a reader shows of a page: its lines without the blanks that end
// them, up to the last that holds anything.
std::string ReaderText(std::vector<std::string> page) {
  while (!page.empty() && WithoutTrailingBlanks(page.back()).empty()) page.pop_back();
  std::string text;
  for (const std::string& line : page) text += ScreenUtf8(WithoutTrailingBlanks(line)) + "\n";
  return text;
}

std::vector<std::string> Numbered(const std::string& start, int lines) {
  std::vector<std::string> text;
  for (int i = 1; i <= lines; ++i) text.push_back(start + ", line " + std::to_string(i));
  return text;
}

class PdfTarget : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(testing_support::HavePdfTools()) << "poppler-utils is not installed"; }
  Session s;
};

// Letters of one page, of two (the second from its 66th line on), and one
// that fills its page with 65 lines and then a blank page: each page of
// the file text is one page of the PDF, read back as it stands.
TEST_F(PdfTarget, ReadsBackAsTheFileTargetsTextPageByPage) {
  std::vector<std::string> accented = Numbered("Dear M\x81ller \xC9\xCD\xCD\xBB", 12);
  accented[3] = "Caf\x82 na\x8Bve \x01 \x03 \x1A \xB0\xB1\xB2 \xE0\xE1 \xF8 \xAB";
  accented[5] = "";
  accented[6] = "";
  const std::vector<std::vector<std::string>> letters{Numbered("Dear Ann", 10), accented, Numbered("Dear Bob", 70),
                                                      Numbered("Dear Cy", 65)};
  for (const char* media : {"A4", "Letter"}) {
    const Env paper("PENWRIGHT_MEDIA", media);
    const fs::path pdf = s.dir() / (std::string(media) + ".pdf");
    PrintRun("file:" + (s.dir() / "printed").string(), letters);
    PrintRun("pdf:" + pdf.string(), letters);
    const std::vector<std::vector<std::string>> pages = PagesOf(Contents(s.dir() / "printed"));
    fs::remove(s.dir() / "printed");
    ASSERT_EQ(pages.size(), 6u);
    ASSERT_EQ(testing_support::PdfPageCount(pdf), 6) << media;
    for (std::size_t p = 0; p < pages.size(); ++p) {
      std::string read = testing_support::PdfPageText(pdf.string(), static_cast<int>(p + 1), true);
      ASSERT_TRUE(read.ends_with("\f")) << read;
      read.pop_back();
      EXPECT_EQ(read, ReaderText(pages[p])) << media << ", page " << p + 1;
    }
  }
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(s.dir())) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"A4.pdf", "Letter.pdf"})) << "no temporary file stays behind";
}

// Every word of a page stands in the line and column the text gives it, on
// a grid whose 75 columns are centred with 20 mm or more on every side, in
// type of 10 to 11 points on a pitch no tighter than the type.
TEST_F(PdfTarget, WordsStandInTheirLinesAndColumnsWithinTheMargins) {
  std::string ruler;
  for (int i = 0; i < 75; ++i) ruler += static_cast<char>('0' + (i + 1) % 10);
  std::vector<std::string> letter(65);
  letter[0] = "Ann Adams";
  letter[2] = "    indented by four";
  letter[9] = std::string(39, ' ') + "x at column 40";
  letter[30] = "a \xC9\xCD\xBB box and M\x81ller";
  letter[64] = ruler;
  for (const char* media : {"A4", "Letter"}) {
    const Env paper("PENWRIGHT_MEDIA", media);
    const fs::path pdf = s.dir() / "run.pdf";
    PrintRun("pdf:" + pdf.string(), {letter});
    const std::vector<testing_support::PdfPageWords> pages = testing_support::PdfWords(pdf.string());
    ASSERT_EQ(pages.size(), 2u) << "65 lines and the empty 66th fill the page; a blank page follows";
    const testing_support::PdfPageWords& page = pages[0];
    EXPECT_NEAR(page.width, std::string(media) == "A4" ? 595.3 : 612, 0.5);
    EXPECT_NEAR(page.height, std::string(media) == "A4" ? 841.9 : 792, 0.5);
    ASSERT_FALSE(page.words.empty());
    ASSERT_EQ(page.words.front().text, "Ann");
    ASSERT_EQ(page.words.back().text, ruler);
    const double left = page.words.front().xMin, top = page.words.front().yMin;
    const double right = page.words.back().xMax;
    const double advance = (right - left) / 75, pitch = (page.words.back().yMin - top) / 64;
    const double size = advance / kAdvancePerPoint, lineHeight = page.words.front().yMax - top;
    EXPECT_GE(size, 10 - 0.01) << media;
    EXPECT_LE(size, 11 + 0.01) << media;
    EXPECT_GE(pitch, size) << media;
    EXPECT_GE(left, 20 * kMm) << media;
    EXPECT_GE(page.width - right, 20 * kMm) << media;
    EXPECT_NEAR(page.width - right, left, 1 * kMm) << "centred across the sheet";
    EXPECT_GE(top, 20 * kMm) << media;
    EXPECT_LE(top + 65 * pitch + lineHeight, page.height - 20 * kMm) << "the 66th line's row, above the margin";
    // Each word where the text has it: its line and its column.
    std::vector<testing_support::PdfWord> expected;
    for (std::size_t row = 0; row < letter.size(); ++row) {
      const std::string& line = letter[row];
      for (std::size_t at = line.find_first_not_of(' '); at != std::string::npos;) {
        const std::size_t end = std::min(line.find(' ', at), line.size());
        const double x = left + static_cast<double>(at) * advance, y = top + static_cast<double>(row) * pitch;
        expected.push_back({ScreenUtf8(line.substr(at, end - at)), x, y, 0, 0});
        at = line.find_first_not_of(' ', end);
      }
    }
    ASSERT_EQ(page.words.size(), expected.size()) << media;
    for (std::size_t k = 0; k < expected.size(); ++k) {
      EXPECT_EQ(page.words[k].text, expected[k].text);
      EXPECT_NEAR(page.words[k].xMin, expected[k].xMin, 0.2) << expected[k].text;
      EXPECT_NEAR(page.words[k].yMin, expected[k].yMin, 0.2) << expected[k].text;
    }
  }
}

// All 256 codes, as the screen shows them: the PC's symbols for 1-31 and
// 127, the characters of the code page above; blanks (0, 32, 255) leave
// their cell empty. A line too long for the columns keeps every character.
TEST_F(PdfTarget, EveryCodeReadsBackAsTheScreenShowsIt) {
  std::string low, ascii, high1, high2;
  for (int c = 1; c < 32; ++c) low += static_cast<char>(c);
  for (int c = 33; c < 127; ++c) ascii += static_cast<char>(c);
  low += '\x7F';
  for (int c = 128; c < 192; ++c) high1 += static_cast<char>(c);
  for (int c = 192; c < 255; ++c) high2 += static_cast<char>(c);
  const std::string longWord = "http://example.org/" + std::string(130, 'w') + "/end";
  const std::vector<std::string> letter{low,   ascii.substr(0, 47),  ascii.substr(47), high1, high2,
                                        "a" + std::string(1, '\0') + "b\xFF" "c", longWord};
  const fs::path pdf = s.dir() / "run.pdf";
  PrintRun("pdf:" + pdf.string(), {letter});
  const std::string expected = std::string(kSymbols) + std::string(kHouse) + "\n" + ascii.substr(0, 47) + "\n" + ascii.substr(47) + "\n" +
                               IconvCp437ToUtf8(high1) + "\n" + IconvCp437ToUtf8(high2) + "\na b c\n" + longWord +
                               "\n\f";
  EXPECT_EQ(testing_support::PdfPageText(pdf.string(), 1, true), expected);
}

// A PDF that cannot be written in full leaves nothing at its path and no
// temporary file beside it, and says why.
TEST_F(PdfTarget, NothingHalfMadeIsLeftBehind) {
  const fs::path pdf = s.dir() / "run.pdf";
  {
    const PrinterTarget printer("pdf:/no/such/dir/run.pdf");
    EXPECT_EQ(PrinterStatus(1), 2);
    EXPECT_EQ(PrinterNotReadyReason(), "cannot write /no/such/dir: No such file or directory");
  }
  const std::vector<std::string> letter = Numbered("Dear Ann", 20);
  {  // the directory refuses the new file
    platform::SetFileFaultHook([](platform::FileOp op, const std::string&) { return op == platform::FileOp::Open ? EACCES : 0; });
    const PrinterTarget printer("pdf:" + pdf.string());
    platform::PrinterRun run;
    std::string why;
    EXPECT_FALSE(Print(PrintedPages(letter), &why));
    EXPECT_EQ(why, "cannot write " + s.dir().string() + ": Permission denied");
    std::string error;
    EXPECT_TRUE(run.finish(error)) << "nothing was printed, nothing is to be made";
  }
  for (const platform::FileOp failing : {platform::FileOp::Write, platform::FileOp::Sync, platform::FileOp::Rename}) {
    platform::SetFileFaultHook([failing](platform::FileOp op, const std::string&) { return op == failing ? ENOSPC : 0; });
    const PrinterTarget printer("pdf:" + pdf.string());
    platform::PrinterRun run;
    for (int i = 0; i < 3; ++i) Print(PrintedPages(letter));
    std::string error;
    EXPECT_FALSE(run.finish(error)) << platform::FileOpName(failing);
    EXPECT_EQ(error, pdf.string() + ": No space left on device") << platform::FileOpName(failing);
  }
  platform::SetFileFaultHook({});
  EXPECT_TRUE(fs::is_empty(s.dir()));
}

}  // namespace
