// Finding entries by typing, and tagging every entry at once.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/list_context.h"
#include "tests/support/session.h"
#include "widgets/list_box.h"
#include "widgets/screen_defaults.h"

using namespace testing_support;

namespace {

// Sorted as the application sorts (letters without regard to case); the
// names from "Miller" on lie beyond the first page of 21 rows.
std::vector<std::string> Names() {
  std::vector<std::string> names = {"Adams Amy", "Baker Bob"};
  for (int i = 1; i <= 30; ++i) {
    char filler[16];
    std::snprintf(filler, sizeof filler, "Filler %03d", i);
    names.push_back(filler);
  }
  for (const char* name : {"Miller Ann", "miller John", "Millet Max", "Milton Sue", "Moore Tim", "van\xFF" "Dyke Vera", "Zulu Zed"})
    names.push_back(name);
  return names;
}

int IndexOf(const std::vector<std::string>& names, const std::string& name) {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int>(i) + 1;
  return 0;
}

struct List {
  Array<std::string> entries;
  Array<int16_t> tags{0};
  Array<std::string> exitKeys{"\r", "\x1B"};
  Array<int16_t> itemData{0};
};

List MakeList(const std::vector<std::string>& names, bool tagging) {
  List l;
  l.entries.resize(static_cast<int>(names.size()));
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string entry = names[i];
    entry.resize(36, ' ');
    l.entries[static_cast<int>(i) + 1] = entry;
  }
  if (tagging) l.tags.resize(static_cast<int>(names.size()));
  return l;
}

// Refused keys take the sound's time, so they can be counted.
ScreenContext SoundingListContext() {
  ScreenContext ctx = testing_support::ListContext();
  ctx.ErrorSound = 0;
  return ctx;
}

// The scroll bar drawn with the layout looks at the mouse once, which takes
// the script's next step; a pause first keeps checks in step with the keys.
void AfterLayout(Session& s) { s.wait(0); }

// Queues a typing script: '|' is a pause of a second, '~' one just short of
// it, '<' is Backspace, anything else is typed.
void Script(Session& s, const std::string& script) {
  AfterLayout(s);
  for (char c : script) {
    if (c == '|')
      s.wait(kTypeAheadResetMs);
    else if (c == '~')
      s.wait(kTypeAheadResetMs - 1);
    else if (c == '<')
      s.key(Backspace);
    else
      s.type(std::string(1, c));
  }
}

int PausesIn(const std::string& script) {
  int ms = 0;
  for (char c : script) ms += c == '|' ? kTypeAheadResetMs : c == '~' ? kTypeAheadResetMs - 1 : 0;
  return ms;
}

}  // namespace

TEST(ListBoxTypeAhead, JumpsToTheFirstEntryStartingWithTheTypedText) {
  struct Case {
    const char* script;
    const char* highlighted;
    bool refused;  // some key sounded the error sound
  };
  const Case cases[] = {
      {"m", "Miller Ann", false},                // first match, on another page
      {"mil", "Miller Ann", false},
      {"MILLET", "Millet Max", false},           // without regard to case
      {"milt", "Milton Sue", false},             // a later match after more letters
      {"miller j", "miller John", false},        // a blank inside the text (pick mode)
      {" z", "Zulu Zed", false},                 // a text never begins with a blank
      {"van d", "van\xFF" "Dyke Vera", false},    // a blank finds the hard blank of a family name
      {"q", "Adams Amy", true},                  // no match: nothing moves
      {"mixlt", "Milton Sue", true},             // x dropped, the text kept as "mi"
      {"mil|b", "Baker Bob", false},             // a pause of a second starts anew
      {"mi~lt", "Milton Sue", false},            // a shorter pause does not
      {"milt<", "Miller Ann", false},            // Backspace: back to the first "mil"
      {"milt<<<<z", "Zulu Zed", false},          // shortened to nothing, then a new text
      {"<", "Adams Amy", true},                  // nothing to shorten
      {"mil|<", "Miller Ann", true},             // the pause already ended the text
  };
  const std::vector<std::string> names = Names();
  for (const Case& c : cases) {
    Session s;
    ScreenContext ctx = SoundingListContext();
    List l = MakeList(names, false);
    Script(s, c.script);
    s.key(Enter);
    const int64_t start = s.pc().monotonicMs();
    ASSERT_TRUE(s.run([&] { ListBox(ctx, l.entries, l.tags, l.exitKeys, l.itemData); })) << c.script;
    EXPECT_EQ(ctx.Choice, IndexOf(names, c.highlighted)) << c.script;
    const int64_t soundMs = s.pc().monotonicMs() - start - PausesIn(c.script);
    EXPECT_EQ(soundMs > 0, c.refused) << c.script << ": " << soundMs << " ms beyond the pauses";
  }
}

TEST(ListBoxTypeAhead, AMatchOnAnotherPageIsScrolledIntoViewAndHighlighted) {
  Session s;
  ScreenContext ctx = SoundingListContext();
  const std::vector<std::string> names = Names();
  List l = MakeList(names, false);
  AfterLayout(s);
  s.type("milt").then([&] {
    bool found = false;
    for (int row = 3; row <= 23; ++row) {
      if (s.text(row, 42, 10) != "Milton Sue") continue;
      found = true;
      EXPECT_EQ(s.attr(row, 42), 0x4F);
    }
    EXPECT_TRUE(found) << "Milton Sue is not on the shown page";
    EXPECT_NE(s.text(3, 42, 10), "Adams Amy ");
  });
  s.key(Esc);
  ASSERT_TRUE(s.run([&] { ListBox(ctx, l.entries, l.tags, l.exitKeys, l.itemData); }));
}

// Space tags the entry found and ends the text, so the next name is typed anew.
TEST(ListBoxTypeAhead, InTagModeSpaceTagsEvenWhileATextIsTyped) {
  Session s;
  ScreenContext ctx = SoundingListContext();
  const std::vector<std::string> names = Names();
  List l = MakeList(names, true);
  AfterLayout(s);
  s.type("milt").key(Space).type("mo").key(Space).key(Enter);
  ASSERT_TRUE(s.run([&] { ListBox(ctx, l.entries, l.tags, l.exitKeys, l.itemData); }));
  for (int i = 1; i <= l.tags.ubound(); ++i) {
    const bool expected = names[static_cast<std::size_t>(i - 1)] == "Milton Sue" ||
                          names[static_cast<std::size_t>(i - 1)] == "Moore Tim";
    EXPECT_EQ(l.tags[i], expected ? -1 : 0) << names[static_cast<std::size_t>(i - 1)];
  }
}

// + tags every entry, - untags every entry, * inverts every tag; checked
// against a plain model of the tags after each key, on the screen and in
// the tags handed back.
TEST(ListBoxTagKeys, AllNoneAndInvertOnALongList) {
  constexpr int n = 1000;
  std::vector<std::string> names;
  for (int i = 1; i <= n; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "Name %04d", i);
    names.push_back(name);
  }
  Session s;
  ScreenContext ctx = SoundingListContext();
  List l = MakeList(names, true);
  std::vector<bool> model(n + 1, false);
  int shownCount = -1, shownTotal = -1, countCalls = 0;
  ListBoxExtras extras;
  extras.shown = [&](int tagged, int total) {
    shownCount = tagged;
    shownTotal = total;
    ++countCalls;
  };
  auto checkPage = [&](int top) {
    for (int row = 3; row <= 23; ++row) {
      const int i = top + row - 3;
      const uint8_t attr = s.attr(row, 42);
      if (attr == 0x4F || attr == 0xCF) continue;  // the highlight
      EXPECT_EQ(attr, model[static_cast<std::size_t>(i)] ? 0x31 : 0x30) << "entry " << i;
    }
    int expected = 0;
    for (int i = 1; i <= n; ++i) expected += model[static_cast<std::size_t>(i)];
    EXPECT_EQ(shownCount, expected);
    EXPECT_EQ(shownTotal, n);
  };
  auto apply = [&](char key) {
    s.type(std::string(1, key)).then([&, key] {
      for (int i = 1; i <= n; ++i) {
        auto&& tag = model[static_cast<std::size_t>(i)];
        tag = key == '+' ? true : key == '-' ? false : !tag;
      }
      checkPage(1);
    });
  };
  AfterLayout(s);
  s.key(Down).key(Space).then([&] { model[2] = true; });
  apply('*');
  apply('+');
  apply('-');
  s.key(Space).key(Down, 2).key(Space).then([&] { model[2] = model[4] = true; });
  apply('*');
  s.key(Enter);
  ASSERT_TRUE(s.run([&] { ListBox(ctx, l.entries, l.tags, l.exitKeys, l.itemData, extras); }));
  for (int i = 1; i <= n; ++i) ASSERT_EQ(l.tags[i] == -1, model[static_cast<std::size_t>(i)]) << "entry " << i;
  EXPECT_EQ(l.tags[2], 0);
  EXPECT_EQ(l.tags[3], -1);
  EXPECT_EQ(countCalls, 1 + 1 + 3 + 2 + 1);  // shown, then once for each key that changed tags
}

TEST(ListBoxTagKeys, InPickModeTheyAreTypedAndOtherKeysGoToTheCaller) {
  Session s;
  ScreenContext ctx = SoundingListContext();
  List l = MakeList({"+plus", "-minus", "Zeta"}, false);
  std::vector<std::pair<std::string, int>> offered;
  ListBoxExtras extras;
  extras.otherKey = [&](const std::string& key, int highlighted) {
    offered.emplace_back(key, highlighted);
    return key == std::string{'\0', static_cast<char>(platform::scan::F2)};
  };
  s.type("-").key(F2).key(F1).key(Enter);
  const int64_t start = s.pc().monotonicMs();
  ASSERT_TRUE(s.run([&] { ListBox(ctx, l.entries, l.tags, l.exitKeys, l.itemData, extras); }));
  EXPECT_EQ(ctx.Choice, 2);
  EXPECT_EQ(l.tags[0], 0);
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_EQ(offered[0].second, 2);
  EXPECT_GT(s.pc().monotonicMs() - start, 0);  // F1, refused by both, sounds
}
