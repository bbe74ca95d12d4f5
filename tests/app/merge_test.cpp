// The merge: placeholders, emptied lines, the 75-column re-wrap, the letter
// file reader and the printed pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/merge/merge.h"
#include "tests/support/environment.h"
#include "tests/support/session.h"

namespace {

using Lines = std::vector<std::string>;

// Runs the steps from stored letter to printer bytes one by one: reading file text into lines,
// filling placeholders, re-wrapping, writing the date and laying out pages. The substitution,
// re-wrap and date tests walk tables of cases, and a failure names the case or format it came
// from. Substitution and re-wrap change their lines in place, so each case works on a copy. A
// session is opened first in each test and has to outlive the calls under test. The last test
// chains the merge into the page layout.
struct PersonFields {
  std::string name{}, street{}, city{}, state{}, zip{}, phone{}, note1{}, note2{};
};

// Fields the caller leaves out are empty strings and are stored as such, so Person({.name =
// "Cher"}) gives a record with nothing but a name.
PersonRecord Person(const PersonFields& f) {
  PersonRecord r;
  SetField(r.name, f.name);
  SetField(r.street, f.street);
  SetField(r.city, f.city);
  SetField(r.state, f.state);
  SetField(r.zip, f.zip);
  SetField(r.phone, f.phone);
  SetField(r.note1, f.note1);
  SetField(r.note2, f.note2);
  return r;
}

// Two fields are chosen as traps: the first note contains a placeholder itself, which shows that
// inserted text is not scanned again, and the second note is empty, so <NOTE2> can empty a line.
const PersonRecord kSmith = Person({"Smith John", "12 Oak Street", "Springfield", "IL", "62701", "555-0100",
                                    "likes <DATE>", ""});
const PersonRecord kSender = Person({"Brown Anne", "1 Main St", "Salem", "MA", "01970", "555-0199", "my first",
                                     "my second"});
const std::string kDate = "12-20-2026";

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

// One row of a table. The recipient comes last with a default, so a row names one only when the
// name matters; the re-wrap table uses the same type and ignores it.
struct SubstitutionCase {
  const char* what;
  Lines letter;
  Lines printed;
  PersonRecord recipient = kSmith;
};

}  // namespace

TEST(MergeSubstitution, ReplacesPlaceholdersAndDropsLinesTheyEmptied) {
  testing_support::Session session;  // the string services keep their error code on the PC
  // A line is dropped only when placeholders left it empty: "<NOTE2><NOTE2>" goes, while "" and "
  // " stay because they held no placeholder. A stored name is family name first, split at its
  // first blank, so "Le Anne Marie" gives the last name "Le" and the first name "Anne Marie".
  const std::vector<SubstitutionCase> cases = {
      {"first name before a comma", {"Dear <FIRSTNAME>,"}, {"Dear John,"}},
      {"last name", {"<LASTNAME>family"}, {"Smith family"}},
      {"whole name, small and capital letters", {"<name> and <NAME>"}, {"Smith John and Smith John"}},
      {"small letters alone are not a placeholder", {"<name> only"}, {"<name> only"}},
      {"mixed case is replaced only beside the capitals", {"<Zip>|<ZIP>"}, {"62701|62701     "}},
      {"address fields", {"<STREET>, <CITY> <STATE> <ZIP>|<PHONE>"},
       {"12 Oak Street, Springfield IL 62701|555-0100"}},
      {"sender notes", {"<MYNOTE1>/<MYNOTE2>"}, {"my first/my second"}},
      {"an emptied line goes, an empty line without placeholders stays", {"a", "<NOTE2>", "", "b"}, {"a", "", "b"}},
      {"a date line is never removed", {"<DATE>"}, {kDate}},
      {"blank date line stays", {"  "}, {"  "}},
      {"a note holding the date placeholder keeps it as text", {"<NOTE1> <DATE>"}, {"likes <DATE> " + kDate}},
      {"a note's date stays when the line has none", {"<NOTE1>"}, {"likes <DATE>"}},
      {"a name without a blank has no first or last name", {"<FIRSTNAME><LASTNAME>x"}, {"x"},
       Person({.name = "Cher"})},
      {"a name with several blanks splits at the first", {"<FIRSTNAME>|<LASTNAME>"}, {"Anne Marie|Le"},
       Person({.name = "Le Anne Marie"})},
      {"consecutive emptied lines all go", {"<NOTE2>", "<NOTE2><NOTE2>", "end"}, {"end"}},
  };
  for (const SubstitutionCase& c : cases) {
    Lines lines = c.letter;
    SubstitutePlaceholders(lines, c.recipient, kSender, kDate);
    EXPECT_EQ(lines, c.printed) << c.what;
  }
}

TEST(MergeRewrap, BreaksLongLinesAfterTheLastBlankInReach) {
  testing_support::Session session;  // the string services keep their error code on the PC
  const std::string seventy = Repeat('a', 69) + " ";    // blank at position 70
  // The blank at 75 is the last column a line may fill, so this one must be cut there and not at
  // the earlier blank at 70.
  const std::string eighty = seventy + "bbbb cccccc";  // 81 characters, blank at 75
  const std::string line80 = seventy + "bbbbbbbbbb";   // 80 characters, rest of ten
  // The blank at the cut stays on the upper line, and the rest gets a blank of its own before the
  // next line's text, whose leading blanks are dropped: "cccccc" and "  second" join as "cccccc
  // second". With nothing to join, that added blank remains at the end, as in "bbbbbbbbbb ". In
  // the last row the first cut carries 85 characters over, which are cut again after 75.
  const std::vector<SubstitutionCase> cases = {
      {"cut after the blank at 70; the rest goes before the next line", {line80, "next"},
       {seventy, "bbbbbbbbbb next"}},
      {"before an empty line the rest forms a line of its own", {line80, "", "x"},
       {seventy, "bbbbbbbbbb ", "", "x"}},
      {"the last line wraps into a new last line", {line80}, {seventy, "bbbbbbbbbb "}},
      {"a line of blanks counts as empty", {line80, " \t"}, {seventy, "bbbbbbbbbb ", " \t"}},
      {"two paragraphs run together", {eighty, "  second"}, {seventy + "bbbb ", "cccccc second"}},
      {"no blank in reach: left as it is", {Repeat('z', 90)}, {Repeat('z', 90)}},
      {"exactly 75 is not wrapped", {Repeat('y', 75)}, {Repeat('y', 75)}},
      {"a carried rest may need wrapping in its turn",
       {Repeat('a', 74) + " " + Repeat('b', 74) + " " + Repeat('c', 10)},
       {Repeat('a', 74) + " ", Repeat('b', 74) + " ", Repeat('c', 10) + " "}},
  };
  for (const SubstitutionCase& c : cases) {
    Lines lines = c.letter;
    RewrapLines(lines);
    EXPECT_EQ(lines, c.printed) << c.what;
  }
}

TEST(MergeLetterFile, ReadsLinesUpToTheEndMark) {
  testing_support::Session session;  // the string services keep their error code on the PC
  // The CR LF before the end mark closes "three" and starts no further line, while the empty line
  // in the middle is kept.
  EXPECT_EQ(LetterFileLines("one\r\n\r\nthree\r\n\x1A"), (Lines{"one", "", "three"}));
  // Neither a closing CR LF nor an end mark is required; the text left at the end still counts as
  // a line.
  EXPECT_EQ(LetterFileLines("a\r\nb"), (Lines{"a", "b"}));
  // Reading stops at the mark, even when complete lines follow it.
  EXPECT_EQ(LetterFileLines("a\r\n\x1Ahidden\r\n"), (Lines{"a"}));
  EXPECT_EQ(LetterFileLines(""), Lines{});
  // Only CR LF ends a line: a CR or LF alone (a file from elsewhere) is text.
  EXPECT_EQ(LetterFileLines("a\rb\nc\r\nd\r\n\x1A"), (Lines{"a\rb\nc", "d"}));
}

TEST(MergeDate, IsMonthDayYearOrTheWritersFormat) {
  testing_support::Session session;  // the string services keep their error code on the PC
  // Day and month names depend on the locale, so it is pinned to get the English names expected
  // below.
  const testing_support::ScopedEnv locale("LC_ALL", "C.UTF-8");
  std::tm date{};
  // Years count from 1900 and months from 0. The weekday is set by hand because formatting reads
  // it from the structure and does not work it out from the date.
  date.tm_year = 2027 - 1900, date.tm_mon = 0, date.tm_mday = 2, date.tm_wday = 6;
  struct Case {
    const char* format;  // PENWRIGHT_DATE, nullptr: unset
    const char* text;
  };
  const Case cases[] = {
      {nullptr, "01-02-2027"},
      {"%B %-d, %Y", "January 2, 2027"},
      {"%d.%m.%Y", "02.01.2027"},
      {"%A, %e %b %Y (100%%)", "Saturday,  2 Jan 2027 (100%)"},
  };
  for (const Case& c : cases) {
    // The variable must be set before the two calls below, and the object lives for one pass, so
    // each row starts with its own format.
    const testing_support::ScopedEnv format("PENWRIGHT_DATE", c.format);
    EXPECT_EQ(DateFormatProblem(), "") << c.format;
    EXPECT_EQ(DateText(date), c.text) << c.format;
  }
}

TEST(MergeDate, AFormatThatCannotWorkIsRefusedWithTheReason) {
  testing_support::Session session;
  const testing_support::ScopedEnv locale("LC_ALL", "C.UTF-8");
  struct Case {
    const char* format;
    const char* reason;  // empty: accepted
  };
  // No date is passed in: a format is judged by the longest text it could give, so it cannot be
  // accepted on a short day name and fail on a Wednesday. Four times nine letters and three blanks
  // make 39; one full stop reaches the limit of 40, which is still accepted.
  const Case cases[] = {
      {"", "PENWRIGHT_DATE is empty"},
      {"today", "PENWRIGHT_DATE=today holds no conversion"},
      {"100%%", "PENWRIGHT_DATE=100%% holds no conversion"},
      // The longest day name, Wednesday, four times: 39 characters, then 40, then 41.
      {"%A %A %A %A", ""},
      {"%A %A %A %A.", ""},
      {"%A %A %A %A..", "PENWRIGHT_DATE=%A %A %A %A.. gives dates of up to 41 characters; a date may have at most 40"},
  };
  for (const Case& c : cases) {
    const testing_support::ScopedEnv format("PENWRIGHT_DATE", c.format);
    const std::string problem = DateFormatProblem();
    // An accepted format needs an exact comparison, since searching for an empty reason would
    // succeed in any message.
    if (*c.reason == '\0')
      EXPECT_EQ(problem, "") << c.format;
    else
      EXPECT_NE(problem.find(c.reason), std::string::npos) << c.format << ": " << problem;
  }
}

TEST(PrintPages, PadsEachLetterToWholePagesOfSixtySixLines) {
  testing_support::Session session;  // the string services keep their error code on the PC
  // Builds the expected bytes: the same line n times, each closed by CR LF; an empty line is
  // therefore two bytes.
  auto rows = [](const std::string& line, int n) {
    std::string bytes;
    for (int i = 0; i < n; ++i) bytes += line + "\r\n";
    return bytes;
  };
  // A page takes 65 lines of text and ends with an empty one. Ten lines leave 55 unused, and with
  // the closing line that makes 56.
  EXPECT_EQ(PrintedPages(Lines(10, "x")), rows("x", 10) + rows("", 56));
  // Text that exactly fills a page is followed by a whole empty page: 65 + 1 + 66 makes 132 lines,
  // two pages.
  EXPECT_EQ(PrintedPages(Lines(65, "x")), rows("x", 65) + rows("", 1) + rows("", 66));
  EXPECT_EQ(PrintedPages(Lines(66, "x")), rows("x", 65) + rows("", 1) + rows("x", 1) + rows("", 65));
  EXPECT_EQ(PrintedPages({}), rows("", 66));
}

TEST(PrintPages, ALetterOfMoreThanAThousandLinesIsPrintedWhole) {
  testing_support::Session session;  // the string services keep their error code on the PC
  Lines letter(1500, "<NAME>");
  Lines merged = MergeLines(letter, kSmith, kSender, kDate);
  // The size calculation below relies on this count, so the test stops here if lines were lost or
  // joined.
  ASSERT_EQ(merged.size(), 1500u);
  // Each text line takes 12 bytes and each of the 84 empty ones two, so 18000 + 168 = 18168 bytes
  // are expected.
  const std::string bytes = PrintedPages(merged);
  // 1500 lines in pages of 65 plus one empty line: 23 full pages, then 5 lines and 61 empty ones.
  EXPECT_EQ(bytes.size(), 1500u * std::string("Smith John\r\n").size() + (23u + 61u) * 2u);
}
