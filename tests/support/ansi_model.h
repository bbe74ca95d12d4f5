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
// moves, cursor save and restore, SGR, erase of the display, text; private modes and the cursor
// shape are taken and ignored.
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
  ModelTerminal(int r, int c) : rows(r), cols(c), cells(static_cast<std::size_t>(r * c)) {}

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
          case 'q': break;  // cursor shape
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
