#include "services/strings.h"

#include <gtest/gtest.h>

#include <random>

#include <string>

#include "services/screen_context.h"
#include "tests/support/session.h"

namespace {

using namespace std::string_literals;
using testing_support::Session;

TEST(Strings, Trim) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"\t  AB \0"s, "AB"},
      {"", ""},
      {" \t\0 "s, ""},
      {"A \t\0B"s, "A \t\0B"s},  // inner blanks stay
      {"\nX\r", "\nX\r"},        // only space, tab and zero are blanks
      {"  x", "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(Trim(c.in), c.out) << c.in;
}

TEST(Strings, JustifyPadsCutsAndRefusesLargeWidths) {
  Session s;
  struct Case {
    bool right;  // RightJustify, else LeftJustify
    int width;
    std::string in, out;
    int16_t error = 0;
  };
  const Case cases[] = {
      {.right = true, .width = 6, .in = "12", .out = "    12"},
      {.right = true, .width = 6, .in = "1234567", .out = "123456"},  // cut on the right, not the left
      {.right = true, .width = 0, .in = "abc", .out = ""},
      {.right = true, .width = 1024, .in = "", .out = std::string(1024, ' ')},
      {.right = true, .width = 1025, .in = "x", .out = "", .error = -1},
      {.right = true, .width = -1, .in = "x", .out = "", .error = -1},  // taken as unsigned
      {.right = false, .width = 5, .in = "", .out = "     "},
      {.right = false, .width = 3, .in = "abcdef", .out = "abc"},
      {.right = false, .width = 4, .in = "ab", .out = "ab  "},
      {.right = false, .width = 1025, .in = "x", .out = "", .error = -1},
      {.right = false, .width = -6, .in = "x", .out = "", .error = -1},
  };
  for (const Case& c : cases) {
    SetLastError(99);
    std::string got = c.right ? RightJustify(c.width, c.in) : LeftJustify(c.width, c.in);
    EXPECT_EQ(got, c.out) << c.right << " " << c.width << " " << c.in;
    EXPECT_EQ(LastError(), c.error) << c.right << " " << c.width;
  }
}

TEST(Strings, LastCharCode) {
  EXPECT_EQ(LastCharCode("AB"), 66);
  EXPECT_EQ(LastCharCode(""), -1);
  EXPECT_EQ(LastCharCode("\xFF"), 255);
  EXPECT_EQ(LastCharCode("x\0"s), 0);
}

TEST(Strings, ReplaceAllCases) {
  Session s;
  struct Case {
    std::string in, find, with, out;
    int16_t count;  // replacements made
  };
  const Case cases[] = {
      {.in = "Dear Name, see NAME", .find = "NAME", .with = "Ann", .out = "Dear Ann, see Ann", .count = 2},
      {.in = "aaaa", .find = "aa", .with = "b", .out = "bb", .count = 2},  // no overlapping matches
      // inserted text not searched again
      {.in = "<name> <NaMe>", .find = "<NAME>", .with = "<name>", .out = "<name> <name>", .count = 2},
      {.in = "<NAME>x", .find = "<NAME>", .with = "", .out = "x", .count = 1},  // empty replacement removes
      {.in = "abc", .find = "abcd", .with = "X", .out = "abc", .count = 0},  // the match must lie inside the source
      {.in = "xab", .find = "AB", .with = "!", .out = "x!", .count = 1},
      {.in = "\x8E\x84", .find = "\x84", .with = "-", .out = "\x8E-", .count = 1},  // no case outside A-Z
      {.in = "\x8E", .find = "\x84", .with = "-", .out = "\x8E", .count = 0},
      {.in = "[@`{", .find = "{`@[", .with = "", .out = "[@`{", .count = 0},  // bytes next to the letters have no case
  };
  // The merge's replacement matches exactly as ReplaceAll does.
  for (auto* replace : {&ReplaceAll, &ReplaceAllUncut})
    for (const Case& c : cases) {
      SetLastError(5);
      int16_t count = -7;
      EXPECT_EQ(replace(count, c.in, c.find, c.with), c.out) << c.in;
      EXPECT_EQ(count, c.count) << c.in;
      EXPECT_EQ(LastError(), 0);
    }
}

TEST(Strings, ReplaceAllWithEmptySourceOrSearchKeepsTheCount) {
  Session s;
  int16_t count = 42;
  SetLastError(5);
  EXPECT_EQ(ReplaceAll(count, "", "a", "b"), "");
  EXPECT_EQ(count, 42);
  EXPECT_EQ(LastError(), 0);
  EXPECT_EQ(ReplaceAll(count, "abc", "", "b"), "abc");
  EXPECT_EQ(count, 42);
}

TEST(Strings, ReplaceAllStopsBeforeThePieceThatDoesNotFit) {
  Session s;
  const std::string x1019(1019, 'x'), x1020(1020, 'x');
  struct Case {
    std::string in, find, with, out;
    int16_t count;  // replacements made
    int16_t error;
  };
  const Case cases[] = {
      // 1020 bytes, then a 5-byte replacement: cut before it.
      {.in = x1020 + "<N>yy", .find = "<N>", .with = "ABCDE", .out = x1020, .count = 0, .error = -1},
      // 1019 bytes and the replacement fill the area; the next byte does not fit.
      {.in = x1019 + "<N>yy", .find = "<N>", .with = "ABCDE", .out = x1019 + "ABCDE", .count = 1, .error = -1},
      // Exactly 1024 bytes of result: no cut.
      {.in = x1019 + "<N>", .find = "<N>", .with = "ABCDE", .out = x1019 + "ABCDE", .count = 1, .error = 0},
      // Plain bytes beyond 1024 are cut.
      {.in = std::string(2000, 'x'), .find = "<N>", .with = "", .out = std::string(1024, 'x'), .count = 0, .error = -1},
      // Removing text lets a long source fit.
      {.in = std::string(600, 'a') + std::string(600, 'b'), .find = "B", .with = "",
       .out = std::string(600, 'a'), .count = 600, .error = 0},
  };
  for (const Case& c : cases) {
    int16_t count = -1;
    EXPECT_EQ(ReplaceAll(count, c.in, c.find, c.with), c.out) << "source of " << c.in.size();
    EXPECT_EQ(count, c.count) << "source of " << c.in.size();
    EXPECT_EQ(LastError(), c.error) << "source of " << c.in.size();
  }
}

TEST(Strings, ReplaceAllUncutKeepsEveryByteOfALongLine) {
  Session s;
  const std::string head(1500, 'x'), tail(20000, 'y');
  struct Case {
    std::string in, out;
    int16_t count;  // replacements made
  } cases[] = {
      {.in = head + "<N> end", .out = head + "Anne Brown end", .count = 1},  // the replacement lands beyond 1,024 bytes
      {.in = "<N>" + tail + "<n>", .out = "Anne Brown" + tail + "Anne Brown", .count = 2},
  };
  for (const Case& c : cases) {
    int16_t count = 0;
    SetLastError(5);
    EXPECT_EQ(ReplaceAllUncut(count, c.in, "<N>", "Anne Brown"), c.out) << "source of " << c.in.size();
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(LastError(), 0);
  }
}

uint16_t Swapped(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }

TEST(Strings, CrcStringMatchesXmodemAndSwapsBytes) {
  struct Case {
    std::string text;
    uint16_t xmodem;  // CRC-16/XMODEM of the text
  };
  const Case cases[] = {
      {"123456789", 0x31C3},
      {"", 0x0000},
      {"A", 0x58E5},
      {"\0"s, 0x0000},
      {"\xFF", 0x1EF0},
  };
  for (const Case& c : cases) {
    int32_t check = 0;
    std::string out = CrcString(0, check, c.text);
    EXPECT_EQ(check, Swapped(c.xmodem)) << c.text;
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(out[0]), c.xmodem >> 8) << c.text;
    EXPECT_EQ(static_cast<unsigned char>(out[1]), c.xmodem & 0xFF) << c.text;
  }
}

TEST(Strings, CrcStringContinuesOverSeveralTexts) {
  // With the continuation flag set, no zero bytes and no swap: running texts
  // one after another is the same as running their concatenation, and the
  // list box's check over items differs when any item changes.
  auto run = [](std::initializer_list<std::string> items) {
    int32_t check = 0;
    int flag = 0;
    for (const std::string& item : items) {
      CrcString(flag, check, item);
      flag = 1;
    }
    return check;
  };
  int32_t a = 0, b = 0;
  CrcString(1, a, "1234");
  CrcString(1, a, "56789");
  CrcString(1, b, "123456789");
  EXPECT_EQ(a, b);
  EXPECT_NE(run({"Adams", "Brown"}), run({"Adams", "Browm"}));
  EXPECT_NE(run({"Adams", "Brown"}), run({"Brown", "Adams"}));
  EXPECT_EQ(run({"Adams", "Brown"}), run({"Adams", "Brown"}));
  // Only the low 16 bits of the check variable are taken.
  int32_t wide = 0x10000, zero = 0;
  EXPECT_EQ(CrcString(0, wide, "x"), CrcString(0, zero, "x"));
  EXPECT_EQ(wide, zero);
}

// Against the textbook shift register (message bits shifted in one at a
// time, the polynomial 0x1021 subtracted when a one falls out), from any
// register and for every length, so the bytes taken several at a time meet
// the ones taken singly at every remainder.
TEST(Strings, CrcStringIsTheShiftRegisterOfTheMessage) {
  auto shiftRegister = [](uint16_t c, const std::string& text) {
    for (char ch : text)
      for (int bit = 7; bit >= 0; --bit) {
        const bool out = (c & 0x8000) != 0;
        c = static_cast<uint16_t>((c << 1) | ((static_cast<unsigned char>(ch) >> bit) & 1));
        if (out) c ^= 0x1021;
      }
    return c;
  };
  std::mt19937 random(11);
  for (int length = 0; length <= 40; ++length) {
    for (int trial = 0; trial < 20; ++trial) {
      std::string text;
      for (int k = 0; k < length; ++k) text.push_back(static_cast<char>(random() % 256));
      const auto start = static_cast<uint16_t>(random() % 65536);
      int32_t check = start;
      CrcString(1, check, text);
      ASSERT_EQ(check, shiftRegister(start, text)) << "length " << length;
    }
  }
}

}  // namespace
