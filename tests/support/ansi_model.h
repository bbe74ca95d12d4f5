#pragma once
// A model of a terminal for tests of the composed frames (no terminal
// needed): a grid of glyphs and SGR styles that obeys the ANSI forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/terminal/internal/terminal_frame.h"

namespace testing_support {

using platform::Sgr;

// A terminal that knows exactly the forms the composed frames use: cursor
// moves, cursor save and restore, SGR, erase of the display, a scroll region
// with index (line feed) and reverse index, text; private modes and the
// cursor shape are taken and ignored. Cells that come free when a region
// scrolls take the current background colour where `erasesInColour`, the
// terminal's own colours otherwise.
struct ModelTerminal {
  struct Cell {
    std::string glyph = " ";
    Sgr sgr;
    bool operator==(const Cell&) const = default;
  };
  int rows, cols, row = 0, col = 0;
  Sgr sgr;
  struct Saved {
    int row = 0, col = 0;
    Sgr sgr;
    bool valid = false;
  } saved;
  std::vector<Cell> cells;
  int top = 0, bottom;  // the scroll region
  bool erasesInColour = true;
  ModelTerminal(int r, int c) : rows(r), cols(c), cells(static_cast<std::size_t>(r * c)), bottom(r - 1) {}

  // Whether two cells look alike: the same glyph in the same style, where
  // a blank's foreground and the attributes that do not show on one do not
  // count.
  static bool Looks(const Cell& a, const Cell& b) {
    if (a.glyph != b.glyph) return false;
    auto plain = [](const Sgr& s) { return !s.reverse && !s.underline; };
    if (a.glyph == " " && plain(a.sgr) && plain(b.sgr)) return a.sgr.bg == b.sgr.bg;
    return a.sgr == b.sgr;
  }
  Cell erased() const {
    Cell c;
    if (erasesInColour) c.sgr.bg = sgr.bg;
    return c;
  }
  // Rows `from`..`to` move up by one (down when `up` is false); the row
  // that comes free is erased.
  void scrollRows(int from, int to, bool up) {
    auto at = [this](int r) { return cells.begin() + r * cols; };
    if (up) std::copy(at(from + 1), at(to + 1), at(from));
    else std::copy_backward(at(from), at(to), at(to + 1));
    std::fill(at(up ? to : from), at(up ? to : from) + cols, erased());
  }

  void sgrParams(const std::vector<int>& p) {
    for (std::size_t i = 0; i < p.size(); ++i) {
      const int v = p[i];
      if (v == 0) sgr = Sgr{};
      else if (v == 1) sgr.bold = true;
      else if (v == 4) sgr.underline = true;
      else if (v == 5) sgr.blink = true;
      else if (v == 7) sgr.reverse = true;
      else if (v >= 30 && v <= 37) sgr.fg = v - 30;
      else if (v >= 90 && v <= 97) sgr.fg = v - 90 + 8;
      else if (v == 39) sgr.fg = -1;
      else if (v >= 40 && v <= 47) sgr.bg = v - 40;
      else if (v >= 100 && v <= 107) sgr.bg = v - 100 + 8;
      else if (v == 49) sgr.bg = -1;
      else if ((v == 38 || v == 48) && i + 2 < p.size()) {
        (v == 38 ? sgr.fg : sgr.bg) = p[i + 2];
        i += 2;
      } else ADD_FAILURE() << "unknown SGR " << v;
    }
  }
  void feed(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      const unsigned char b = static_cast<unsigned char>(bytes[i]);
      if (b == '\r') { col = 0; ++i; continue; }
      if (b == '\n') {  // index: the column stays
        if (row == bottom) scrollRows(top, bottom, true);
        else if (row < rows - 1) ++row;
        ++i;
        continue;
      }
      if (b == 0x1b && bytes[i + 1] == 'M') {  // reverse index
        if (row == top) scrollRows(top, bottom, false);
        else if (row > 0) --row;
        i += 2;
        continue;
      }
      if (b == '\b') { col = std::max(col - 1, 0); ++i; continue; }
      if (b == 0x1b && (bytes[i + 1] == '7' || bytes[i + 1] == '8')) {  // save, restore the cursor
        if (bytes[i + 1] == '7') saved = {row, col, sgr, true};
        else if (saved.valid) row = saved.row, col = saved.col, sgr = saved.sgr;
        else ADD_FAILURE() << "cursor restored that was never saved";
        i += 2;
        continue;
      }
      if (b == 0x1b) {
        ASSERT_EQ(bytes[i + 1], '[');
        std::size_t j = i + 2;
        if (bytes[j] == '?') {  // a private mode: nothing on the screen
          while (j < bytes.size() && !std::isalpha(static_cast<unsigned char>(bytes[j]))) ++j;
          i = j + 1;
          continue;
        }
        if (bytes[j] == ' ') ++j;
        std::vector<int> params;
        std::string number;
        while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';' || bytes[j] == ' ')) {
          if (bytes[j] == ' ') { ++j; continue; }
          if (bytes[j] == ';') params.push_back(number.empty() ? 0 : std::stoi(number)), number.clear();
          else number += bytes[j];
          ++j;
        }
        if (!number.empty() || !params.empty()) params.push_back(number.empty() ? 0 : std::stoi(number));
        const char final = bytes[j];
        const int n = params.empty() ? 1 : params[0];
        switch (final) {
          case 'H': row = params.empty() ? 0 : params[0] - 1; col = params.size() < 2 ? 0 : params[1] - 1; break;
          case 'A': row -= n; break;
          case 'B': row += n; break;
          case 'C': col += n; break;
          case 'D': col -= n; break;
          case 'm': sgrParams(params.empty() ? std::vector<int>{0} : params); break;
          case 'J': for (Cell& c : cells) c = Cell{" ", sgr}; break;
          case 'r':  // the scroll region; the cursor goes home
            top = params.empty() ? 0 : params[0] - 1;
            bottom = params.size() < 2 ? rows - 1 : params[1] - 1;
            if (top < 0 || bottom >= rows || top >= bottom) ADD_FAILURE() << "bad scroll region";
            row = col = 0;
            break;
          case 'q': break;  // cursor shape
          case 'h': case 'l': break;  // modes (the cursor's visibility on some terminals)
          default: ADD_FAILURE() << "unknown CSI " << final;
        }
        i = j + 1;
        continue;
      }
      std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      ASSERT_TRUE(row >= 0 && row < rows && col >= 0 && col < cols) << "text outside the screen";
      cells[static_cast<std::size_t>(row * cols + col)] = Cell{bytes.substr(i, len), sgr};
      if (col < cols - 1) ++col;  // the margin: stays in the last column
      else col = cols;           // where it goes next is not relied on
      i += len;
    }
  }
};

}  // namespace testing_support
