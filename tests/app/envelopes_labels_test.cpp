// Envelopes and address labels: the address block from its rules, the
// envelopes and label sheets read back from the PDF with every address
// where the envelope's window or the sheet's label has it, the typewriter
// envelope of a text target, the bad input, and F3/F4 in the letter list.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/commands/command_line.h"
#include "app/merge/envelopes_labels.h"
#include "app/screens/merge_print.h"
#include "platform/safe_file.h"
#include "tests/app/shell_script.h"
#include "tests/support/command_run.h"
#include "tests/support/environment.h"
#include "tests/support/pdf_reading.h"
#include "tests/support/session.h"
#include "widgets/screen_defaults.h"

namespace {

namespace fs = std::filesystem;
using app_script::Padded;
using app_script::PersonBytes;
using app_script::RunsToTheEnd;
using testing_support::Enter;
using testing_support::Esc;
using testing_support::PdfPageWords;
using testing_support::PdfWord;
using testing_support::PrinterTarget;
using testing_support::Session;
using Env = testing_support::ScopedEnv;

constexpr double kMm = 72.0 / 25.4;

PersonRecord Person(const std::array<std::string, 8>& fields) {
  PersonRecord r;
  const std::string bytes = PersonBytes(fields);
  std::memcpy(&r, bytes.data(), sizeof r);
  return r;
}

TEST(AddressBlock, NameGivenFirstThenStreetThenOnePlaceLine) {
  struct Case {
    std::array<std::string, 8> person;
    std::vector<std::string> block;
  } cases[] = {
      {{"Smith John", "1 Main Street", "Springfield", "IL", "62701", "555-1", "note", "note"},
       {"John Smith", "1 Main Street", "Springfield, IL 62701"}},
      {{"Adams Mary Ann", "2 Oak Ave", "Boston", "MA", "02101-1234", "", "", ""},
       {"Mary Ann Adams", "2 Oak Ave", "Boston, MA 02101-1234"}},
      {{"M\x81ller J\x81rgen", "Hauptstra\xE1" "e 5", "K\x94ln", "", "50667", "", "", ""},
       {"J\x81rgen M\x81ller", "Hauptstra\xE1" "e 5", "K\x94ln, 50667"}},
      {{"Lee Ann", "", "", "IL", "62701", "", "", ""}, {"Ann Lee", "IL 62701"}},
      {{"Lee Ann", "7 Elm St", "Boston", "MA", "", "", "", ""}, {"Ann Lee", "7 Elm St", "Boston, MA"}},
      {{"Lee Ann", "7 Elm St", "Boston", "", "", "", "", ""}, {"Ann Lee", "7 Elm St", "Boston"}},
      {{"Lee Ann", "", "", "", "", "555-1", "a note", ""}, {"Ann Lee"}},
      {{"ACME", "  1   Main  St ", "Springfield", "IL", "62701", "", "", ""},
       {"ACME", "1 Main St", "Springfield, IL 62701"}},
      {{"  Smith   John  ", "", "", "", "", "", "", ""}, {"John Smith"}},
      {{"", "", "", "", "", "", std::string(43, 'x'), std::string(43, 'y')}, {}},
      {{"", "", "Springfield", "", "", "", "", ""}, {"Springfield"}},
  };
  for (const Case& c : cases) EXPECT_EQ(AddressBlock(Person(c.person)), c.block) << c.person[0];
  // Fields never visited hold NUL bytes.
  EXPECT_EQ(AddressBlock(PersonRecord{}), std::vector<std::string>{});
}

using Outcome = testing_support::CommandOutcome;

Outcome Penwright(std::vector<std::string> args) {
  const Env here("PENWRIGHT_DIR", ".");
  return testing_support::RunPenwright(std::move(args));
}

// Five recipients with addresses of one to three lines, a 30-character name
// among them, and a sixth with every field empty. By name: Adams, Cole,
// Lee, Smith, Wolfeschlegel..., and the empty one first.
void FiveRecipients(Session& s) {
  const std::vector<std::array<std::string, 8>> people{
      {"Smith John", "1 Main Street", "Springfield", "IL", "62701", "", "", ""},
      {"Adams Mary", "2 Oak Ave", "Boston", "MA", "02101", "", "", ""},
      {"Lee Ann", "", "", "", "", "", "", ""},
      {"Wolfeschlegelsteinhausen Huber", "42 A Very Long Street Name Rd", "Albuquerque", "NM", "87101-1234", "",
       std::string(43, 'n'), ""},
      {"Cole Cy", "", "Shelby", "OH", "44875", "", "", ""},
      {"", "", "", "", "", "", "", ""},
  };
  std::string dat, idx;
  for (const auto& p : people) {
    dat += PersonBytes(p);
    idx += Padded(p[0], 30);
  }
  s.writeFile("recip.dat", dat);
  s.writeFile("recip.idx", idx);
  s.writeFile("user.dat", PersonBytes({"Writer Wendy", "9 Quill Lane", "Inkton", "IN", "46000", "", "", ""}));
}

// The lines of text a page shows, each with the box of its first word and
// its whole width: words on one baseline (within a point) make a line.
struct ReadLine {
  std::string text;
  double xMin, yMin, xMax, yMax;
};
std::vector<ReadLine> LinesOf(const PdfPageWords& page) {
  std::vector<ReadLine> lines;
  for (const PdfWord& w : page.words) {
    if (!lines.empty() && std::abs(lines.back().yMax - w.yMax) < 1) {
      lines.back().text += " " + w.text;
      lines.back().xMax = w.xMax;
    } else {
      lines.push_back({w.text, w.xMin, w.yMin, w.xMax, w.yMax});
    }
  }
  return lines;
}

// The address lines that stand inside the rectangle (mm), in order.
std::vector<ReadLine> Inside(const std::vector<ReadLine>& lines, double left, double top, double width,
                             double height) {
  std::vector<ReadLine> in;
  for (const ReadLine& l : lines)
    if (l.xMin >= left * kMm && l.xMax <= (left + width) * kMm && l.yMin >= top * kMm &&
        l.yMax <= (top + height) * kMm)
      in.push_back(l);
  return in;
}

std::vector<std::string> Texts(const std::vector<ReadLine>& lines) {
  std::vector<std::string> texts;
  for (const ReadLine& l : lines) texts.push_back(l.text);
  return texts;
}

class PaperCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing_support::HavePdfTools()) << "poppler-utils is not installed";
    FiveRecipients(s);
  }
  Session s;
  const Env paper{"PENWRIGHT_MEDIA", "A4"};
};

// Each envelope: the sender at the top left, the address in the window of
// the envelope's size (the common window envelopes': DL and C5 20 mm from
// the left, 15 mm above the bottom edge of DL; size 10 7/8 inch from the left
// and 1/2 inch above the bottom), within 2 mm of the window's corner.
TEST_F(PaperCommands, EnvelopesCarryTheAddressInTheWindow) {
  struct Case {
    const char* size;
    double width, height;                  // mm
    double left, top, windowW, windowH;    // the window, mm
  } cases[] = {
      {"DL", 220, 110, 20, 110 - 15 - 45, 90, 45},
      {"10", 241.3, 104.775, 22.225, 104.775 - 12.7 - 28.575, 114.3, 28.575},
  };
  const std::vector<std::vector<std::string>> expected{
      {"Mary Adams", "2 Oak Ave", "Boston, MA 02101"},
      {"Cy Cole", "Shelby, OH 44875"},
      {"Ann Lee"},
      {"John Smith", "1 Main Street", "Springfield, IL 62701"},
      {"Huber Wolfeschlegelsteinhausen", "42 A Very Long Street Name Rd", "Albuquerque, NM 87101-1234"},
  };
  for (const Case& c : cases) {
    const std::string pdf = (s.dir() / (std::string(c.size) + ".pdf")).string();
    const Outcome o = Penwright({"envelopes", "--all", "--size", c.size, "--output", "pdf:" + pdf});
    EXPECT_EQ(o.status, 1) << "one recipient has nothing to print\n" << o.err;
    EXPECT_NE(o.out.find("recipient 6: every field is empty, no envelope"), std::string::npos) << o.out;
    const std::vector<PdfPageWords> pages = testing_support::PdfWords(pdf);
    ASSERT_EQ(pages.size(), expected.size()) << c.size;
    double longNameSize = 0, shortNameSize = 0;
    for (std::size_t k = 0; k < pages.size(); ++k) {
      EXPECT_NEAR(pages[k].width, c.width * kMm, 0.5);
      EXPECT_NEAR(pages[k].height, c.height * kMm, 0.5);
      const std::vector<ReadLine> lines = LinesOf(pages[k]);
      const std::vector<ReadLine> window = Inside(lines, c.left, c.top, c.windowW, c.windowH);
      EXPECT_EQ(Texts(window), expected[k]) << c.size << " envelope " << k + 1;
      if (window.empty()) continue;
      // 3 mm inside the window's top left corner.
      EXPECT_NEAR(window[0].xMin, (c.left + 3) * kMm, 2 * kMm);
      EXPECT_NEAR(window[0].yMin, (c.top + 3) * kMm, 2 * kMm);
      // The sender in the top left corner, above the window.
      const std::vector<ReadLine> corner = Inside(lines, 0, 0, c.left + c.windowW, c.top);
      EXPECT_EQ(Texts(corner), (std::vector<std::string>{"Wendy Writer", "9 Quill Lane", "Inkton, IN 46000"}));
      if (!corner.empty()) {
        EXPECT_NEAR(corner[0].xMin, 10 * kMm, 2 * kMm);
        EXPECT_NEAR(corner[0].yMin, 10 * kMm, 2 * kMm);
      }
      // Type size from the width of the name: 0.602 of the size per character.
      const double size = (window[0].xMax - window[0].xMin) / (window[0].text.size() * 0.602);
      (k == 4 ? longNameSize : shortNameSize) = size;
    }
    EXPECT_NEAR(shortNameSize, 12, 0.3) << "an address that fits is set in 12 points";
    EXPECT_LE(longNameSize, 12 + 0.01) << "the longest lines in the largest size that fits";
  }
}

// Labels from --start on, along the rows; each address inside its label,
// 4 mm from its left edge, centred from top to bottom.
TEST_F(PaperCommands, LabelsFillTheSheetFromTheFirstUnusedLabel) {
  const std::string pdf = (s.dir() / "labels.pdf").string();
  const Outcome o = Penwright({"labels", "--all", "--sheet", "a4-3x7", "--start", "20", "-o", pdf});
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_NE(o.out.find("recipient 6: every field is empty, no label"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("5 labels printed on 2 sheets a4-3x7"), std::string::npos) << o.out;
  const std::vector<PdfPageWords> pages = testing_support::PdfWords(pdf);
  ASSERT_EQ(pages.size(), 2u);
  // 3 x 7 labels of 63.5 x 38.1 mm, 66.04 mm apart across, from 7.2 mm left and 15.15 mm down.
  const auto label = [](int n, double& left, double& top) {
    left = 7.2 + ((n - 1) % 3) * 66.04;
    top = 15.15 + ((n - 1) / 3) * 38.1;
  };
  struct Where {
    std::size_t page;
    int label;
    std::vector<std::string> text;
  } expected[] = {
      {0, 20, {"Mary Adams", "2 Oak Ave", "Boston, MA 02101"}},
      {0, 21, {"Cy Cole", "Shelby, OH 44875"}},
      {1, 1, {"Ann Lee"}},
      {1, 2, {"John Smith", "1 Main Street", "Springfield, IL 62701"}},
      {1, 3, {"Huber Wolfeschlegelsteinhausen", "42 A Very Long Street Name Rd", "Albuquerque, NM 87101-1234"}},
  };
  std::size_t placed[2] = {0, 0};
  for (const Where& w : expected) {
    double left = 0, top = 0;
    label(w.label, left, top);
    const std::vector<ReadLine> in = Inside(LinesOf(pages[w.page]), left, top, 63.5, 38.1);
    EXPECT_EQ(Texts(in), w.text) << "label " << w.label;
    placed[w.page] += in.size();
    if (in.empty()) continue;
    EXPECT_NEAR(in[0].xMin, (left + 4) * kMm, 2 * kMm);
    const double above = in.front().yMin - top * kMm, below = (top + 38.1) * kMm - in.back().yMax;
    EXPECT_NEAR(above, below, 2 * kMm) << "centred in the label";
  }
  // A label's address in 11 points; the 30-character name in the largest
  // size that fits: as wide as the label less 4 mm each side.
  const std::vector<ReadLine> adams = Inside(LinesOf(pages[0]), 7.2 + 66.04, 15.15 + 6 * 38.1, 63.5, 38.1);
  ASSERT_FALSE(adams.empty());
  EXPECT_NEAR(adams[0].xMax - adams[0].xMin, 10 * 0.602 * 11, 0.5);
  const std::vector<ReadLine> longest = Inside(LinesOf(pages[1]), 7.2 + 2 * 66.04, 15.15, 63.5, 38.1);
  ASSERT_FALSE(longest.empty());
  EXPECT_NEAR(longest[0].xMax - longest[0].xMin, (63.5 - 8) * kMm, 0.5 * kMm);
  EXPECT_EQ(LinesOf(pages[0]).size(), placed[0]) << "nothing on the labels already used";
  EXPECT_EQ(LinesOf(pages[1]).size(), placed[1]);
}

// A name that is only a table key, a start outside the sheet, labels for a
// target of text lines, a PDF that cannot be written: each said, nothing written.
TEST_F(PaperCommands, BadInputIsRefusedWithTheReason) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"labels", "--all", "--sheet", "a4; rm -rf ~ $(x)\x1b[2J", "-o", "x.pdf"},
       1,
       "penwright: --sheet \"a4; rm -rf ~ $(x)\\x1b[2J\": no such label sheet (known: a4-3x7, a4-3x8, a4-2x7, "
       "letter-3x10, letter-2x10)\n"},
      {{"labels", "--all", "--start", "0", "-o", "x.pdf"}, 1, "penwright: --start 0: a sheet a4-3x7 has labels 1 to 21\n"},
      {{"labels", "--all", "--sheet", "LETTER-3x10", "--start", "31", "-o", "x.pdf"},
       1,
       "penwright: --start 31: a sheet letter-3x10 has labels 1 to 30\n"},
      {{"envelopes", "--all", "--size", "B4", "-o", "x.pdf"},
       1,
       "penwright: --size \"B4\": no such envelope size (known: DL, C5, C6, 10)\n"},
      {{"labels", "--all", "-o", "file:x.txt"},
       1,
       "penwright: labels need a printer that places text on the page: a PDF (pdf:FILE) or a CUPS queue, not a "
       "device or a file of text\n"},
      {{"envelopes", "-o", "x.pdf"}, 1, "penwright: name the recipients with --recipient NAME or take every one with --all\n"},
  };
  for (const Case& c : cases) {
    const Outcome o = Penwright(c.args);
    EXPECT_EQ(o.status, c.status) << c.args[0] << " " << c.err;
    EXPECT_EQ(o.err, c.err);
  }
  const std::string help = Penwright({"help", "labels"}).out;
  for (const char* sheet : {"a4-3x7: 3 x 7 labels of 63.5 x 38.1 mm on A4", "a4-3x8: 3 x 8 labels of 63.5 x 33.9 mm on A4",
                            "letter-3x10: 3 x 10 labels of 66.7 x 25.4 mm on Letter"})
    EXPECT_NE(help.find(sheet), std::string::npos) << help;
  // The directory refuses the PDF: the reason, and nothing half-written.
  platform::SetFileFaultHook([](platform::FileOp op, const std::string& path) {
    return op == platform::FileOp::Open && path.find(".tmp") != std::string::npos ? EACCES : 0;
  });
  Outcome o = Penwright({"labels", "--all", "-o", "x.pdf"});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err, "penwright: labels not printed: cannot write .: Permission denied\n");
  platform::SetFileFaultHook([](platform::FileOp op, const std::string&) { return op == platform::FileOp::Write ? ENOSPC : 0; });
  o = Penwright({"envelopes", "--all", "-o", "x.pdf"});
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("x.pdf: No space left on device"), std::string::npos) << o.err;
  platform::SetFileFaultHook({});
  EXPECT_EQ(std::getenv("PENWRIGHT_PRINTER"), nullptr) << "--output holds for its command only";
  for (const auto& entry : fs::directory_iterator(s.dir()))
    EXPECT_TRUE(entry.path().extension() == ".dat" || entry.path().extension() == ".idx") << entry.path();
}

// To a target of text lines an envelope is its text in a typewriter's
// columns (10 to the inch, 6 lines to the inch): the sender 10 mm from the
// top and left edges, the address 3 mm inside the DL window (20 mm from
// the left, 50 mm from the top), 26 lines in all.
TEST_F(PaperCommands, AnEnvelopeToATextTargetIsTypewriterText) {
  const Outcome o = Penwright({"envelopes", "-r", "Smith", "--size", "dl", "-o", "file:envelope.txt"});
  ASSERT_EQ(o.status, 0) << o.err;
  std::vector<std::string> rows(26);
  rows[2] = "    Wendy Writer";
  rows[3] = "    9 Quill Lane";
  rows[4] = "    Inkton, IN 46000";
  rows[13] = std::string(9, ' ') + "John Smith";
  rows[14] = std::string(9, ' ') + "1 Main Street";
  rows[15] = std::string(9, ' ') + "Springfield, IL 62701";
  std::string expected;
  for (const std::string& row : rows) expected += row + "\r\n";
  EXPECT_EQ(s.readFile("envelope.txt"), expected);
}

// The most labels the record counts allow: every one on its sheet, in time
// and memory that grow with the sheets.
TEST_F(PaperCommands, ThirtyTwoThousandLabels) {
  std::string dat, idx;
  for (int k = 0; k < 32767; ++k) {
    const std::string name = "Name" + std::to_string(k) + " Given";
    dat += PersonBytes({name, "1 Main Street", "Springfield", "IL", "62701", "", "", ""});
    idx += Padded(name, 30);
  }
  s.writeFile("recip.dat", dat);
  s.writeFile("recip.idx", idx);
  const Outcome o = Penwright({"labels", "--all", "-o", "many.pdf"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "32767 labels printed on 1561 sheets a4-3x7\n");
  EXPECT_EQ(testing_support::PdfPageCount((s.dir() / "many.pdf").string()), 1561);
  // 32,767 = 1,560 full sheets and 7 labels.
  EXPECT_EQ(LinesOf(testing_support::PdfWords((s.dir() / "many.pdf").string()).back()).size(), 7u * 3);
}

// F3 and F4 in the letter list print envelopes or labels for the tagged
// recipients instead of the letter.
class LetterListPaperKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing_support::HavePdfTools()) << "poppler-utils is not installed";
    FiveRecipients(s);
    InitScreenAndMouse(ctx);
    app.recipientCount = 6;
    app.letterCount = 1;
    SetField(app.sender.name, "Writer Wendy");
    SetField(app.sender.street, "9 Quill Lane");
    s.writeFile("letter.idx", Padded("Invitation", 50) + Padded("1.frm", 12));
    s.writeFile("1.frm", "Dear <NAME>\r\n\x1A");
  }
  // Tags the first two of the list (the empty one, then Adams) and ends the letter list with `key`.
  void run(testing_support::NamedKey key) {
    s.key(testing_support::Space).key(testing_support::Down).key(testing_support::Space).key(Enter);
    s.then([&] { hints = s.text(25, 1, 80); });
    s.key(key);
    s.key(Enter);  // the notice about the empty recipient
    ASSERT_TRUE(RunsToTheEnd(s, [&] { PrintLetters(app, ctx); }));
  }
  Session s;
  AppState app;
  ScreenContext ctx;
  std::string hints;
  const Env paper{"PENWRIGHT_MEDIA", "A4"};
};

TEST_F(LetterListPaperKeys, F3PrintsEnvelopesAndF4Labels) {
  const fs::path pdf = s.dir() / "run.pdf";
  const PrinterTarget printer("pdf:" + pdf.string());
  run(testing_support::FKey(3));
  EXPECT_NE(hints.find("F2 preview  F3 envelopes  F4 labels  Enter pick"), std::string::npos) << hints;
  std::vector<PdfPageWords> pages = testing_support::PdfWords(pdf.string());
  ASSERT_EQ(pages.size(), 1u) << "one envelope: the other tagged recipient has nothing to print";
  EXPECT_NEAR(pages[0].width, 220 * kMm, 0.5);
  EXPECT_EQ(Texts(Inside(LinesOf(pages[0]), 20, 50, 90, 45)),
            (std::vector<std::string>{"Mary Adams", "2 Oak Ave", "Boston, MA 02101"}));
  fs::remove(pdf);
  run(testing_support::FKey(4));
  pages = testing_support::PdfWords(pdf.string());
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NEAR(pages[0].width, 210 * kMm, 0.5);
  EXPECT_EQ(Texts(Inside(LinesOf(pages[0]), 7.2, 15.15, 63.5, 38.1)),
            (std::vector<std::string>{"Mary Adams", "2 Oak Ave", "Boston, MA 02101"}));
}

// A printer that is not ready: the print run's message, with the reason on row 25.
TEST_F(LetterListPaperKeys, NotReadyAsForALetter) {
  const PrinterTarget printer("pdf:" + (s.dir() / "no" / "run.pdf").string());
  s.key(testing_support::Down).key(testing_support::Space).key(Enter).key(testing_support::FKey(3));
  std::string box, reason;
  s.then([&] {
    box = s.text(12, 30, 24);
    reason = s.text(25, 1, 80);
  });
  s.wait(5000);
  ASSERT_TRUE(RunsToTheEnd(s, [&] { PrintLetters(app, ctx); }));
  EXPECT_EQ(box, "   PRINTER NOT READY ...");
  EXPECT_NE(reason.find("cannot write " + (s.dir() / "no").string()), std::string::npos) << reason;
}

TEST_F(LetterListPaperKeys, LabelsToATextTargetAreRefusedOnTheScreen) {
  const PrinterTarget printer("file:" + (s.dir() / "printed").string());
  s.key(testing_support::Down).key(testing_support::Space).key(Enter).key(testing_support::FKey(4));
  std::string screen;
  s.then([&] {
    for (int row = 1; row <= 25; ++row) screen += s.text(row, 1, 80) + "\n";
  });
  s.key(Enter);
  ASSERT_TRUE(RunsToTheEnd(s, [&] { PrintLetters(app, ctx); }));
  EXPECT_NE(screen.find("labels need a printer that places"), std::string::npos) << screen;
  EXPECT_FALSE(fs::exists(s.dir() / "printed"));
}

}  // namespace
