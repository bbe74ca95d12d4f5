// The checks of what reads wrong in a merged letter: a "?" that stood in for
// a character, an empty value in a printed line, a placeholder in small
// letters, a family name cut at a plain blank; silent on a clean letter.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/commands/command_line.h"
#include "app/merge/letter_check.h"
#include "app/screens/preview.h"
#include "app/stores/recipient_store.h"
#include "tests/app/shell_script.h"
#include "tests/support/command_run.h"
#include "tests/support/session.h"
#include "widgets/screen_defaults.h"

namespace {

using app_script::Padded;
using app_script::PersonBytes;
using testing_support::Session;

// Only the name and the first note vary. The address is filled and free of "?", so it adds no
// finding of its own.
PersonRecord Person(const std::string& name, const std::string& note1 = "") {
  return PersonFromBytes(PersonBytes({name, "1 Main St", "Salem", "MA", "01970", "", note1, ""}));
}

// Keeps the order of the findings, so the comparisons also check the order in which they are
// reported.
std::vector<std::string> Texts(const std::vector<ValueFinding>& findings) {
  std::vector<std::string> out;
  for (const ValueFinding& f : findings) out.push_back(f.text);
  return out;
}

// A finding names the placeholder and the value or line it spoils. Only placeholders the letter
// uses are looked at: a "?" in the name matters where the letter prints that name.
TEST(LetterCheckValues, EachWayALetterReadsWrongIsOneFindingNamingThePlaceholder) {
  struct Case {
    const char* what;
    std::vector<std::string> letter;
    std::string name;
    std::string note1;
    std::vector<std::string> expected;
  };
  // The family name ends at the first plain blank, so "van der Berg Mary" splits into "van" and
  // "der Berg Mary". With the byte 255 between its parts it stays whole and nothing is reported. A
  // "?" in the letter's own words or at the end of "Really?" is ordinary punctuation, and a line
  // holding only an empty placeholder is not printed, so it needs no warning.
  const Case cases[] = {
      {"a name of one word", {"Dear <FIRSTNAME>,"}, "Cher", "",
       {"<FIRSTNAME> is empty: line 1 is printed as \"Dear,\""}},
      {"a character lost to a \"?\"", {"Dear <NAME>,"}, "M?ller Hans", "",
       {"<NAME> is \"M?ller Hans\": a \"?\" stands in for a character"}},
      {"given names of question marks", {"Dear <FIRSTNAME> ,"}, "Li ??", "",
       {"<FIRSTNAME> is \"??\": a \"?\" stands in for a character"}},
      {"a particle taken for the family name", {"Dear <FIRSTNAME>,", "Mr. <LASTNAME>"}, "van der Berg Mary", "",
       {"<FIRSTNAME> is \"der Berg Mary\": the family name of \"van der Berg Mary\" is cut at a plain blank"}},
      {"a suffix after a comma", {"Dear Mr. <LASTNAME>"}, "O'Brien, Jr. John", "",
       {"<LASTNAME> is \"O'Brien,\": the family name of \"O'Brien, Jr. John\" is cut at a plain blank"}},
      {"each placeholder once", {"<NOTE1> and <NOTE1>", "again <NOTE1>"}, "Smith John", "J?rg",
       {"<NOTE1> is \"J?rg\": a \"?\" stands in for a character"}},
      // Silent:
      {"a clean letter", {"Dear <FIRSTNAME>,", "<STREET>", "Why not? <NOTE1>", "<DATE>"}, "Smith John", "Really?", {}},
      {"a hard blank in the family name", {"Dear <FIRSTNAME>, <LASTNAME>"}, "van\xFF" "der\xFF" "Berg Mary", "", {}},
      {"a line the merge drops", {"Dear <FIRSTNAME>,", "<NOTE1>"}, "Smith John", "", {}},
  };
  Session s;  // the merge's services keep their error word on the PC
  // The sender is the same for each case and has a clean name of two words, so the findings come
  // from the recipient.
  const PersonRecord sender = Person("Brown Anne");
  for (const Case& c : cases)
    EXPECT_EQ(Texts(CheckValues(c.letter, Person(c.name, c.note1), sender, "01-02-2027")), c.expected) << c.what;
}

TEST(LetterCheckValues, APlaceholderOnlyInSmallLettersIsReportedWithItsLine) {
  const std::vector<std::string> letter = {"Dear <firstname>,", "<Name> and <NAME>", "<city> <FirstName>", "<nam>"};
  EXPECT_EQ(Texts(CheckPlaceholderSpelling(letter)),
            (std::vector<std::string>{
                "line 1: <firstname> is printed as it stands (only <FIRSTNAME> in capitals is replaced)",
                "line 3: <city> is printed as it stands (only <CITY> in capitals is replaced)",
                "line 3: <FirstName> is printed as it stands (only <FIRSTNAME> in capitals is replaced)"}));
  // A letter with its placeholders in capitals gives an empty list.
  EXPECT_TRUE(CheckPlaceholderSpelling({"Dear <FIRSTNAME>,", "<DATE>"}).empty());
}

using Outcome = testing_support::CommandOutcome;

// The arguments are taken by value so that a test can pass a braced list, and are then moved on.
Outcome Penwright(std::vector<std::string> args) {
  return testing_support::RunPenwright(std::move(args));
}

// Sets up two recipients, one letter and the sender. Cher has no given name and so causes a
// finding in a letter with <FIRSTNAME>; Smith John does not.
void StoreDesk(Session& s, const std::string& letter) {
  s.writeFile("recip.dat", PersonBytes({"Cher", "", "", "", "", "", "", ""}) +
                               PersonBytes({"Smith John", "", "", "", "", "", "", ""}));
  // The index holds one name of 30 characters per record and must follow the order of recip.dat,
  // or a name would stand for another record.
  s.writeFile("recip.idx", Padded("Cher", 30) + Padded("Smith John", 30));
  // An entry is a title of 50 characters and a file name of 12, which must be the file written
  // next.
  s.writeFile("letter.idx", Padded("Greeting", 50) + Padded("1.frm", 12));
  s.writeFile("1.frm", letter);
  s.writeFile("user.dat", PersonBytes({"Brown Anne", "", "", "", "", "", "", ""}));
}

// The exit status is 1 when there is something to report and 0 when there is not. Findings about
// the letter's own text come once, ahead of those that carry a recipient's name.
TEST(LetterCheckValues, MergeCheckNamesTheRecipientAndStaysSilentOnACleanLetter) {
  Session s;
  // The byte 1A marks the end of a DOS text file. The letter has one fault of each kind: an empty
  // value for Cher and a placeholder in small letters.
  StoreDesk(s, "Dear <FIRSTNAME>,\r\nSee <city>.\r\n\x1A");
  const Outcome o = Penwright({"merge", "1", "--check", "--all"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out,
            "letter \"Greeting\"\n"
            "  placeholders: <FIRSTNAME>\n"
            "  line 2: <city> is printed as it stands (only <CITY> in capitals is replaced)\n"
            "  Cher: <FIRSTNAME> is empty: line 1 is printed as \"Dear,\"\n");

  // The recipients stay the same. Cher's one-word name fills <NAME>, so only the heading and the
  // placeholders are printed.
  s.writeFile("1.frm", "Dear <NAME>,\r\n\x1A");
  const Outcome clean = Penwright({"merge", "1", "--check", "--all"});
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(clean.out, "letter \"Greeting\"\n  placeholders: <NAME>\n");
}

TEST(LetterCheckValues, ThePreviewShowsTheFindingsOfTheRecipientShown) {
  Session s;
  StoreDesk(s, "Dear <FIRSTNAME>,\r\n\x1A");
  AppState app;
  ScreenContext ctx;
  InitScreenAndMouse(ctx);
  // The counts are set by hand and must match the two recipients and the one letter that StoreDesk
  // wrote.
  app.recipientCount = 2;
  app.letterCount = 1;
  Array<int16_t> tagged{1, 2};  // Cher, then Smith John
  // The steps are queued first and run while the preview is open. This one sees Cher, the first
  // one tagged, and compares the full 80 columns of row 25, so leftover text would fail it.
  s.then([&] { EXPECT_EQ(s.rowText(25), Padded(" Check: <FIRSTNAME> is empty: line 1 is printed as \"Dear,\"", 80)); });
  // "n" moves to Smith John, and the line must then be replaced, not keep Cher's finding.
  s.type("n").then([&] { EXPECT_EQ(s.rowText(25), Padded(" Check: nothing to report", 80)); });
  // Escape closes the preview, so that the call below can return.
  s.key(testing_support::Esc);
  ASSERT_TRUE(testing_support::RunsToTheEnd(s, [&] { PreviewLetter(app, ctx, tagged, 1); }));
}

}  // namespace
