#include "services/sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "services/strings.h"
#include "tests/support/session.h"

namespace {

// The application's sort: entries 1..n by the 30-byte name, ignoring case.
ScreenContext NameSort(int n) {
  ScreenContext ctx;
  ctx.Option1 = 1;
  ctx.LastIndex = static_cast<int16_t>(n);
  ctx.Option2 = 1;
  ctx.Count = 30;
  ctx.Option3 = 2;
  ctx.Option4 = 0;
  ctx.CaseSensitive = 0;
  return ctx;
}

std::vector<std::string> Elements(const Array<std::string>& a) {
  return std::vector<std::string>(a.raw().begin() + 1, a.raw().end());
}

std::string Entry(const std::string& name, int record) {
  std::string padded = name;
  padded.resize(30, ' ');
  std::string number = std::to_string(record);
  return padded + std::string(6 - number.size(), ' ') + number;
}

TEST(Sort, NamesIgnoringCaseOrExactly) {
  Array<std::string> a{Entry("Smith John", 1), Entry("adams mary", 2), Entry("Adams Bob", 3)};
  ScreenContext ctx = NameSort(3);
  ASSERT_EQ(SortArray(a, ctx), 0);
  EXPECT_EQ(Elements(a), (std::vector<std::string>{Entry("Adams Bob", 3), Entry("adams mary", 2), Entry("Smith John", 1)}));

  Array<std::string> b{Entry("Smith John", 1), Entry("adams mary", 2), Entry("Adams Bob", 3)};
  ctx.CaseSensitive = -1;
  ASSERT_EQ(SortArray(b, ctx), 0);
  EXPECT_EQ(Elements(b), (std::vector<std::string>{Entry("Adams Bob", 3), Entry("Smith John", 1), Entry("adams mary", 2)}));
}

TEST(Sort, AHardBlankInAFamilyNameSortsAsABlank) {
  Array<std::string> a{Entry("Garcia Zapata Eva", 1), Entry("Garcia\xFFMarquez Jose", 2), Entry("garcia Lopez Ana", 3),
                       Entry("Garcias Tom", 4)};
  ScreenContext ctx = NameSort(4);
  ASSERT_EQ(SortArray(a, ctx), 0);
  EXPECT_EQ(Elements(a), (std::vector<std::string>{Entry("garcia Lopez Ana", 3), Entry("Garcia\xFFMarquez Jose", 2),
                                                   Entry("Garcia Zapata Eva", 1), Entry("Garcias Tom", 4)}));
}

TEST(Sort, RangeResults) {
  struct Case {
    int option1, lastIndex;  // the range sorted
    int ubound;              // of an array that starts "c", "b", "a"
    int result;
    std::vector<std::string> after;  // elements 1..ubound
  };
  const Case cases[] = {
      // one element: nothing changes
      {.option1 = 2, .lastIndex = 2, .ubound = 3, .result = 0, .after = {"c", "b", "a"}},
      {.option1 = 3, .lastIndex = 2, .ubound = 3, .result = -4, .after = {"c", "b", "a"}},  // LastIndex below Option1
      {.option1 = 1, .lastIndex = 0, .ubound = 3, .result = -4, .after = {"c", "b", "a"}},
      {.option1 = 1, .lastIndex = 5, .ubound = 0, .result = -4, .after = {}},  // an array without elements
      // clipped to the array's bounds
      {.option1 = 0, .lastIndex = 99, .ubound = 3, .result = 0, .after = {"a", "b", "c"}},
      {.option1 = -5, .lastIndex = 2, .ubound = 3, .result = 0, .after = {"b", "c", "a"}},
      {.option1 = 2, .lastIndex = 3, .ubound = 3, .result = 0, .after = {"c", "a", "b"}},
  };
  for (const Case& c : cases) {
    Array<std::string> a(c.ubound);
    const char* start[] = {"c", "b", "a"};
    for (int i = 1; i <= c.ubound; ++i) a[i] = start[i - 1];
    ScreenContext ctx;
    ctx.Option1 = static_cast<int16_t>(c.option1);
    ctx.LastIndex = static_cast<int16_t>(c.lastIndex);
    EXPECT_EQ(SortArray(a, ctx), c.result) << c.option1 << ".." << c.lastIndex;
    EXPECT_EQ(Elements(a), c.after) << c.option1 << ".." << c.lastIndex;
  }
}

TEST(Sort, KeyPositionLengthAndDirection) {
  struct Case {
    int position, length = 0, descending = 0;
    std::vector<std::string> in, out;
  };
  const Case cases[] = {
      {.position = 1, .in = {"b2", "a3", "c1"}, .out = {"a3", "b2", "c1"}},
      {.position = 2, .in = {"b2", "a3", "c1"}, .out = {"c1", "b2", "a3"}},
      {.position = 0, .in = {"b2", "a3", "c1"}, .out = {"a3", "b2", "c1"}},  // position 0 counts as 1
      {.position = 1, .descending = -1, .in = {"b2", "a3", "c1"}, .out = {"c1", "b2", "a3"}},  // descending
      // shorter than the position: empty key first
      {.position = 3, .in = {"xyB", "x", "xyA"}, .out = {"x", "xyA", "xyB"}},
      {.position = 1, .in = {"abc", "ab", "b"}, .out = {"ab", "abc", "b"}},  // a prefix comes first
      {.position = 1, .descending = -1, .in = {"abc", "ab", "b"}, .out = {"b", "abc", "ab"}},
      {.position = 1, .in = {"\xE1", "z", "\x80"}, .out = {"z", "\x80", "\xE1"}},  // unsigned bytes
      {.position = 1, .in = {"_", "Z", "a"}, .out = {"a", "Z", "_"}},  // a-z count as A-Z, which sort before '_'
  };
  for (const Case& c : cases) {
    Array<std::string> a(static_cast<int>(c.in.size()));
    for (std::size_t i = 0; i < c.in.size(); ++i) a[static_cast<int>(i) + 1] = c.in[i];
    ScreenContext ctx;
    ctx.Option1 = 1;
    ctx.LastIndex = static_cast<int16_t>(c.in.size());
    ctx.Option2 = static_cast<int16_t>(c.position);
    ctx.Count = static_cast<int16_t>(c.length);
    ctx.Option4 = static_cast<int16_t>(c.descending);
    ASSERT_EQ(SortArray(a, ctx), 0);
    EXPECT_EQ(Elements(a), c.out) << c.position << "/" << c.length << "/" << c.descending;
  }
}

// Equal keys are left in the order the fixed quicksort sequence gives, not
// ordered by the bytes after the key. The orders below follow that sequence
// step by step.
TEST(Sort, EqualKeysFollowTheFixedSequence) {
  struct Case {
    std::string names;  // one letter per entry; entry k gets record number k
    std::vector<int> expected;
  };
  const Case cases[] = {
      {"AA", {1, 2}},
      {"AAA", {1, 3, 2}},
      {"AAAA", {1, 3, 4, 2}},
      {"AAAAA", {1, 5, 4, 2, 3}},
      {"BABA", {2, 4, 1, 3}},
      {"bAaB", {2, 3, 1, 4}},
  };
  // The same letters after a long common beginning, its case mixed from
  // entry to entry, compare alike: the same sequence, the same order.
  for (const std::string prefix : {"", "Smithsonian", "sMITHSONIAN"}) {
    for (const Case& c : cases) {
      Array<std::string> a(static_cast<int>(c.names.size()));
      for (int i = 1; i <= a.ubound(); ++i) {
        std::string start = prefix;
        if (i % 2 == 0)
          for (char& ch : start) ch = static_cast<char>(std::islower(static_cast<unsigned char>(ch)) ? std::toupper(ch) : std::tolower(ch));
        a[i] = Entry(start + std::string(1, c.names[i - 1]), i);
      }
      ASSERT_EQ(SortArray(a, NameSort(a.ubound())), 0);
      std::vector<int> got;
      for (int i = 1; i <= a.ubound(); ++i) got.push_back(std::stoi(a[i].substr(30)));
      EXPECT_EQ(got, c.expected) << "'" << prefix << "' " << c.names;
    }
  }
}

TEST(Sort, TheLargestListSortsByName) {
  constexpr int kEntries = 32767;
  std::mt19937 random(7);
  Array<std::string> a(kEntries);
  for (int i = 1; i <= kEntries; ++i) {
    std::string name;
    for (int k = 0; k < 12; ++k) name.push_back(static_cast<char>((random() % 2 ? 'a' : 'A') + random() % 26));
    a[i] = Entry(name, i);
  }
  auto buffers = [&a] {
    std::vector<const char*> v;
    for (int i = 1; i <= a.ubound(); ++i) v.push_back(a[i].data());
    std::sort(v.begin(), v.end());
    return v;
  };
  const std::vector<const char*> buffersBefore = buffers();
  std::vector<std::string> before = Elements(a);
  ASSERT_EQ(SortArray(a, NameSort(kEntries)), 0);

  auto folded = [](const std::string& s) {
    std::string k = s.substr(0, 30);
    for (char& ch : k) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return k;
  };
  for (int i = 2; i <= kEntries; ++i) ASSERT_LE(folded(a[i - 1]), folded(a[i])) << i;
  std::vector<std::string> after = Elements(a);
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(before, after);  // a permutation: nothing lost or duplicated
  // Handles were swapped, texts never copied: the same buffers hold them.
  EXPECT_EQ(buffers(), buffersBefore);
}

// Lists made of few distinct names (here 3, and 1) still sort in good time
// and lose nothing.
TEST(Sort, ManyEqualNames) {
  for (int distinct : {3, 1}) {
    constexpr int kEntries = 8000;
    Array<std::string> a(kEntries);
    const char* names[] = {"Smith", "adams", "Jones"};
    for (int i = 1; i <= kEntries; ++i) a[i] = Entry(names[(i * 7) % distinct], i);
    ASSERT_EQ(SortArray(a, NameSort(kEntries)), 0);
    std::vector<bool> seen(kEntries + 1);
    for (int i = 1; i <= kEntries; ++i) {
      if (i > 1) {
        ASSERT_LE(std::toupper(a[i - 1][0]), std::toupper(a[i][0])) << i;
      }
      seen[static_cast<std::size_t>(std::stoi(a[i].substr(30)))] = true;
    }
    EXPECT_EQ(std::count(seen.begin() + 1, seen.end(), true), kEntries);
  }
}

TEST(Sort, AlreadySortedAndReversedInputs) {
  testing_support::Session s;
  for (bool reversed : {false, true}) {
    constexpr int kEntries = 5000;
    Array<std::string> a(kEntries);
    for (int i = 1; i <= kEntries; ++i) a[i] = RightJustify(30, std::to_string(reversed ? kEntries - i : i));
    ASSERT_EQ(SortArray(a, NameSort(kEntries)), 0);
    for (int i = 2; i <= kEntries; ++i) ASSERT_LE(a[i - 1], a[i]);
  }
}

}  // namespace
