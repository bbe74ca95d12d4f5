// The composed frame bytes: the shortest moves and SGR changes by the ANSI
// forms, and, against a small model of a terminal that obeys those forms,
// that any frame leaves every cell and the cursor where they belong.
#include "platform/terminal/internal/terminal_frame.h"

#include "tests/support/ansi_model.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace platform {
namespace {

Sgr Colours(int fg, int bg) {
  Sgr s;
  s.fg = fg, s.bg = bg;
  return s;
}

TEST(FrameComposer, StyleChangesSendOnlyWhatDiffers) {
  Sgr bold = Colours(11, 4);
  bold.bold = true;
  struct Step {
    Sgr want;
    const char* bytes;
  } steps[] = {
      {Colours(3, 4), "\x1b[0;33;44m"},  // nothing known: reset first
      {Colours(3, 4), ""},
      {Colours(11, 4), "\x1b[93m"},
      {bold, "\x1b[1m"},
      {Colours(11, 4), "\x1b[0;93;44m"},  // an attribute goes: only a reset removes it
      {Colours(-1, 4), "\x1b[39m"},
      {Colours(200, 0), "\x1b[38;5;200;40m"},
      {Sgr{}, "\x1b[m"},
  };
  FrameComposer c;
  for (const Step& s : steps) {
    c.style(s.want);
    EXPECT_EQ(c.take(), s.bytes);
  }
}

TEST(FrameComposer, MovesTakeTheShortestForm) {
  struct Spot {
    int row, col;  // 0-based; -1, -1: the cursor's place is not known
  };
  struct Case {
    Spot from, to;
    const char* bytes;
    bool lineFeed = false;  // a line feed moves the cursor down
  } cases[] = {
      {.from = {-1, -1}, .to = {4, 9}, .bytes = "\x1b[5;10H"},  // unknown: absolute
      {.from = {-1, -1}, .to = {0, 0}, .bytes = "\x1b[H"},
      {.from = {-1, -1}, .to = {6, 0}, .bytes = "\x1b[7H"},
      {.from = {4, 9}, .to = {4, 9}, .bytes = ""},
      {.from = {4, 9}, .to = {4, 10}, .bytes = "\x1b[C"},
      {.from = {4, 9}, .to = {4, 30}, .bytes = "\x1b[21C"},
      {.from = {4, 9}, .to = {4, 8}, .bytes = "\b"},
      {.from = {4, 9}, .to = {4, 0}, .bytes = "\r"},
      {.from = {4, 9}, .to = {4, 3}, .bytes = "\x1b[6D"},
      {.from = {4, 9}, .to = {24, 9}, .bytes = "\x1b[20B"},
      {.from = {24, 9}, .to = {4, 9}, .bytes = "\x1b[20A"},
      {.from = {20, 9}, .to = {21, 0}, .bytes = "\x1b[B\r"},
      {.from = {4, 15}, .to = {24, 14}, .bytes = "\x1b[20B\b"},      // to the status, one column back
      {.from = {24, 14}, .to = {4, 17}, .bytes = "\x1b[5;18H"},       // shorter than up and forward
      {.from = {4, 10}, .to = {24, 14}, .bytes = "\x1b[25;15H"},     // shorter than down and forward
      {.from = {4, 9}, .to = {5, 9}, .bytes = "\n", .lineFeed = true},
      {.from = {4, 9}, .to = {5, 0}, .bytes = "\n\r", .lineFeed = true},
      {.from = {4, 40}, .to = {5, 13}, .bytes = "\n\x1b[27D", .lineFeed = true},
      {.from = {4, 9}, .to = {3, 9}, .bytes = "\x1b[A", .lineFeed = true},  // up: no line feed
      {.from = {4, 9}, .to = {20, 40}, .bytes = "\x1b[21;41H"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.from.row) + "," + std::to_string(k.from.col) + " -> " + std::to_string(k.to.row) +
                 "," + std::to_string(k.to.col));
    FrameComposer c;
    c.setLineFeedMovesDown(k.lineFeed);
    if (k.from.row >= 0) c.moveTo(k.from.row, k.from.col);
    c.take();
    c.moveTo(k.to.row, k.to.col);
    EXPECT_EQ(c.take(), k.bytes);
  }
}

// Random frames of a few runs and of many, over random previous states: the
// model terminal ends up showing exactly the runs and the cursor.
TEST(FrameComposer, AnyFrameLeavesTheCellsAndTheCursorRight) {
  std::mt19937 rng(7);
  const int rows = 25, cols = 80;
  const std::vector<std::string> glyphs = {"a", "b", "\xe2\x94\x82", "\xc2\xa0", " "};
  const std::vector<Sgr> styles = {Colours(3, 4), Colours(11, 0), Colours(-1, -1), Colours(1, 6), Colours(15, 4)};
  for (int trial = 0; trial < 300; ++trial) {
    testing_support::ModelTerminal term(rows, cols);
    FrameComposer c(cols);
    c.setLineFeedMovesDown(trial % 2 == 1);
    std::vector<testing_support::ModelTerminal::Cell> expected(static_cast<std::size_t>(rows * cols));
    for (int frame = 0; frame < 4; ++frame) {
      const int runCount = 1 + static_cast<int>(rng() % (frame % 2 == 0 ? 4 : 60));
      std::vector<CellRun> runs;
      std::vector<bool> used(static_cast<std::size_t>(rows * cols), false);
      for (int k = 0; k < runCount; ++k) {
        CellRun r;
        r.row = static_cast<int>(rng() % rows);
        r.col = static_cast<int>(rng() % cols);
        r.cells = 1 + static_cast<int>(rng() % std::min(6, cols - r.col));
        bool overlaps = false;
        for (int x = 0; x < r.cells; ++x) overlaps = overlaps || used[static_cast<std::size_t>(r.row * cols + r.col + x)];
        if (overlaps) continue;
        r.sgr = styles[rng() % styles.size()];
        for (int x = 0; x < r.cells; ++x) {
          const std::string& g = glyphs[rng() % glyphs.size()];
          r.text += g;
          used[static_cast<std::size_t>(r.row * cols + r.col + x)] = true;
          expected[static_cast<std::size_t>(r.row * cols + r.col + x)] = testing_support::ModelTerminal::Cell{g, r.sgr};
        }
        runs.push_back(r);
      }
      const int cursorRow = static_cast<int>(rng() % rows), cursorCol = static_cast<int>(rng() % cols);
      c.frame(runs, cursorRow, cursorCol);
      term.feed(c.take());
      ASSERT_EQ(term.cells, expected) << "trial " << trial << " frame " << frame;
      ASSERT_EQ(term.row, cursorRow);
      ASSERT_EQ(term.col, cursorCol);
      if (rng() % 5 == 0) c.forget();
    }
  }
}

// A key typed in the middle of a line: the glyph where the cursor already
// is, and one changed digit of the status; one colour change, whatever the
// frame before left set.
TEST(FrameComposer, ATypedGlyphAndAStatusDigitFitInTwentyFiveBytes) {
  const Sgr text = Colours(11, 0), status = Colours(1, 6);
  for (const Sgr& left : {text, status}) {
    FrameComposer c;
    c.moveTo(24, 14);
    c.style(left);
    c.moveTo(4, 14);
    c.take();
    c.frame({CellRun{4, 14, 1, text, "x"}, CellRun{24, 19, 1, status, "5"}}, 4, 15);
    EXPECT_LE(c.take().size(), 25u);
  }
}

// Keys typed one by one at the end of a line: each frame writes the glyph,
// moves the end-of-text blank along and changes a digit of the status, whose
// colours differ from the text's. Saving the cursor at its place and
// restoring it saves both the move back and the next key's colour change.
TEST(FrameComposer, KeysTypedOneByOneCostTheGlyphsAndOneTripToTheStatus) {
  const Sgr text = Colours(11, 0), status = Colours(1, 6);
  testing_support::ModelTerminal term(25, 80);
  FrameComposer c;
  c.moveTo(4, 14);
  c.style(status);
  term.feed(c.take());
  for (int key = 0; key < 10; ++key) {
    const std::string glyph(1, static_cast<char>('a' + key));
    c.frame({CellRun{4, 14 + key, 2, text, glyph + "\xc2\xa0"},
             CellRun{24, 19, 1, status, std::string(1, static_cast<char>('0' + key))}},
            4, 15 + key);
    const std::string bytes = c.take();
    term.feed(bytes);
    ASSERT_EQ(term.cells[static_cast<std::size_t>(4 * 80 + 14 + key)].glyph, glyph);
    ASSERT_EQ(term.cells[static_cast<std::size_t>(4 * 80 + 15 + key)].glyph, "\xc2\xa0");
    ASSERT_EQ(term.cells[static_cast<std::size_t>(4 * 80 + 14 + key)].sgr, text);
    ASSERT_EQ(term.cells[static_cast<std::size_t>(24 * 80 + 19)].sgr, status);
    ASSERT_EQ(term.row, 4);
    ASSERT_EQ(term.col, 15 + key);
    // The glyphs (3), a save and a restore (4), the move to the status (8),
    // its colours (8) and the digit; the first key also sets the text's colours.
    EXPECT_LE(bytes.size(), key == 0 ? 32u : 24u) << "key " << key;
  }
}

}  // namespace
}  // namespace platform
