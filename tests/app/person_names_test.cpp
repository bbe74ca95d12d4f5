// Family names of several words: turned-around full names, the hard blank
// that keeps a family name whole from the import through the letters to the
// export.
#include "app/interchange/person_names.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/commands/command_line.h"
#include "app/screens/penwright.h"
#include "tests/app/shell_script.h"
#include "tests/support/command_run.h"
#include "tests/support/session.h"

namespace {

using app_script::Padded;
using app_script::PersonBytes;
using testing_support::Session;

// Follows a person's name from import to export, checking that a family name of several words is
// never taken apart. The first tests call the conversions directly: turning a full name around,
// joining both parts for storage and splitting them again. The later ones run whole subcommands or
// the screen program on files in a session's directory and compare the stored bytes and the
// output. They share one rule: the first plain blank in a stored name ends the family name, so
// blanks inside that name are stored as hard blanks.
TEST(PersonNames, FullNamesTurnAroundWithTheirParticlesAndSuffixes) {
  struct Case {
    const char* full;
    const char* family;
    const char* given;
  };
  // A comma normally puts the family name first, as in "Smith, John Paul", but in "John O'Brien,
  // Jr." a suffix follows it, so the name is still read given name first and the suffix stays with
  // the family name. Without a comma the last word is the family name, extended by particles
  // before it and a suffix after it. A single word counts as the family name.
  const Case cases[] = {
      {"Ludwig van Beethoven", "van Beethoven", "Ludwig"},
      {"Mary van der Berg", "van der Berg", "Mary"},
      {"John O'Brien, Jr.", "O'Brien, Jr.", "John"},
      {"Martin Luther King Jr.", "King Jr.", "Martin Luther"},
      {"Anna de Vries PhD", "de Vries PhD", "Anna"},
      {"Ahmad ibn Hanbal", "ibn Hanbal", "Ahmad"},
      {"  Smith,  John ", "Smith", "John"},
      {"Smith, John Paul", "Smith", "John Paul"},
      {"John Paul Smith", "Smith", "John Paul"},
      {"Cher", "Cher", ""},
      {"van Gogh", "Gogh", "van"},  // a particle needs a given name before it to be one
      {"", "", ""},
  };
  for (const Case& c : cases) {
    const TurnedName t = TurnFullName(c.full);
    EXPECT_EQ(t.family, c.family) << c.full;
    EXPECT_EQ(t.given, c.given) << c.full;
  }
}

TEST(PersonNames, HardBlanksKeepTheFamilyNameWholeAndTurnBackIntoBlanks) {
  // The two blanks inside the family name shrink to one hard blank and the blank before the given
  // names is dropped. The blank between the given names stays plain, since only the first plain
  // blank separates the parts.
  EXPECT_EQ(StoredName("Garc\u00EDa  M\u00E1rquez", " Jos\u00E9 Mar\u00EDa"),
            "Garc\u00EDa\u00A0M\u00E1rquez Jos\u00E9 Mar\u00EDa");
  // With one part missing no separating blank is added, so a lone given name is later read back as
  // the family name.
  EXPECT_EQ(StoredName("Smith", ""), "Smith");
  EXPECT_EQ(StoredName("", "Cher"), "Cher");
  // The literal is cut after each \xFF because the d and B that follow are hexadecimal digits and
  // would be read as part of the escape.
  EXPECT_EQ(SplitStoredName("van\xFF" "der\xFF" "Berg Mary Ann"), std::make_pair(std::string("van der Berg"), std::string("Mary Ann")));
  EXPECT_EQ(SplitStoredName("Cher"), std::make_pair(std::string("Cher"), std::string()));
}

using Outcome = testing_support::CommandOutcome;

Outcome Penwright(std::vector<std::string> args) {
  return testing_support::RunPenwright(std::move(args));
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The lines of merged text that are not empty, without trailing blanks.
std::vector<std::string> Greetings(const std::string& merged) {
  std::vector<std::string> lines;
  std::istringstream in(merged);
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    // Tested after the trimming, so a line holding nothing but blanks is dropped as well.
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// The three people of a mailing whose letters used to greet them by the
// wrong name: family names of two words, a suffix, a full name.
TEST(PersonNames, ImportedNamesGreetByTheGivenNameAndExportAsTheyCame) {
  Session s;
  s.writeFile("user.dat", PersonBytes({"Brown Anne", "", "", "", "", "", "", ""}));
  s.writeFile("letter.idx", Padded("Greeting", 50) + Padded("1.frm", 12));
  s.writeFile("1.frm", "Dear <FIRSTNAME>\r\nFamily <LASTNAME>\r\n\x1A");
  s.writeFile("split.csv",
              "Last name,First name,City\r\n"
              "Garc\u00EDa M\u00E1rquez,Jos\u00E9 Mar\u00EDa,Aracataca\r\n"
              "\"O'Brien, Jr.\",John,Boston\r\n");
  // A single name column leaves the order of the parts to be worked out, which is what triggers
  // the turning. Both files go through one import, and their rows are stored in the order of the
  // arguments.
  s.writeFile("full.csv", "Name,City\r\nLudwig van Beethoven,Bonn\r\n");
  const Outcome imported = Penwright({"import", "split.csv", "full.csv"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  // The turning is reported on standard error although the import succeeds, so the user can check
  // the guess.
  EXPECT_TRUE(Has(imported.err, "name \"Ludwig van Beethoven\" turned around: family name \"van Beethoven\", "
                                "given names \"Ludwig\""))
      << imported.err;
  const std::string dat = s.readFile("recip.dat");
  // Three records of 196 bytes; the offsets 196 and 392 below depend on it, and substr would throw
  // if the file were shorter.
  ASSERT_EQ(dat.size(), 3u * 196);
  // The name fills the first 30 bytes of a record. Accented letters that take two bytes in the
  // UTF-8 input take one here, and the hard blank is \xFF.
  EXPECT_EQ(dat.substr(0, 30), Padded("Garc\xA1" "a\xFFM\xA0rquez Jos\x82 Mar\xA1" "a", 30));
  EXPECT_EQ(dat.substr(196, 30), Padded("O'Brien,\xFFJr. John", 30));
  EXPECT_EQ(dat.substr(392, 30), Padded("van\xFF" "Beethoven Ludwig", 30));

  const Outcome merged = Penwright({"merge", "1", "--all", "--text"});
  ASSERT_EQ(merged.status, 0) << merged.err;
  // The merged text is UTF-8 again and keeps the hard blank, now as U+00A0, so the family name
  // also stays whole in the letter.
  EXPECT_EQ(Greetings(merged.out),
            (std::vector<std::string>{"Dear Jos\u00E9 Mar\u00EDa", "Family Garc\u00EDa\u00A0M\u00E1rquez",
                                      "Dear John", "Family O'Brien,\u00A0Jr.", "Dear Ludwig",
                                      "Family van\u00A0Beethoven"}));

  // A blank on the command line finds the hard blank.
  const Outcome one = Penwright({"merge", "1", "-r", "van beethoven", "--text"});
  // The search text is in small letters and lacks the given name, yet it must pick exactly this
  // recipient.
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(Greetings(one.out), (std::vector<std::string>{"Dear Ludwig", "Family van\u00A0Beethoven"}));

  const Outcome csv = Penwright({"export"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  // Here the hard blank has become a plain one again. The leading CR LF ties the match to the
  // start of a row.
  EXPECT_TRUE(Has(csv.out, "\r\nGarc\u00EDa M\u00E1rquez,Jos\u00E9 Mar\u00EDa,")) << csv.out;
  EXPECT_TRUE(Has(csv.out, "\r\n\"O'Brien, Jr.\",John,"));
  EXPECT_TRUE(Has(csv.out, "\r\nvan Beethoven,Ludwig,"));
  const Outcome vcard = Penwright({"export", "--format", "vcard"});
  ASSERT_EQ(vcard.status, 0) << vcard.err;
  // FN carries the name in spoken order and N the parts, family name first; the comma of a suffix
  // is escaped in FN.
  EXPECT_TRUE(Has(vcard.out, "FN:Ludwig van Beethoven\r\n")) << vcard.out;
  EXPECT_TRUE(Has(vcard.out, "N:van Beethoven;Ludwig;;;\r\n"));
  EXPECT_TRUE(Has(vcard.out, "FN:John O'Brien\\, Jr.\r\n"));
}

// The imported name gets a hard blank while the stored one has a plain blank, so the comparison
// must treat the two alike. Splitting the stored name would give "Garcia" and "Marquez Jose",
// which match neither imported column.
TEST(PersonNames, ANameStoredWithAPlainBlankIsADuplicateOfTheSameNameImported) {
  Session s;
  app_script::StoreRecipients(s, {"Garcia Marquez Jose"});
  s.writeFile("again.csv", "Last name,First name,Street\r\nGarcia Marquez,Jose,Street of Garcia Marquez Jose\r\n");
  const Outcome o = Penwright({"import", "again.csv"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(Has(o.err, "duplicate of recipient 1")) << o.err << " status " << o.status;
  // Still the size of one record: nothing was appended.
  EXPECT_EQ(s.readFile("recip.dat").size(), 196u);
}

TEST(PersonNames, EditingANameInTheFormKeepsItsHardBlank) {
  Session s;
  app_script::StoreSender(s);
  app_script::StoreRecipients(s, {"van\xFF" "Dyke Vera"});
  app_script::Choose(s, 'r').type("e").key(testing_support::Enter);  // Edit Recipient
  s.key(testing_support::Enter);                                     // the only one
  // The s lands behind the last letter of the name, so the hard blank before it passes through the
  // form unedited.
  s.key(testing_support::End).type("s").key(testing_support::F1);
  s.type("m").key(testing_support::Enter);
  app_script::Quit(s);
  // The keys above are only queued; the program starts here and works through them.
  ASSERT_TRUE(testing_support::RunsToTheEnd(s, [] { RunPenwright(); }));
  EXPECT_EQ(s.readFile("recip.dat").substr(0, 30), Padded("van\xFF" "Dyke Veras", 30));
  // The index repeats the name in 30 bytes per recipient and must change together with the record.
  EXPECT_EQ(s.readFile("recip.idx"), Padded("van\xFF" "Dyke Veras", 30));
}

}  // namespace
