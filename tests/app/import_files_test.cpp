// Import files as address books, phones, spreadsheets and mail programs write
// them, each a few lines written here from what those programs do: nothing
// dropped without a report line, damaged cards and rows skipped with their
// line, encodings, known column layouts, controls from files, and exports
// that a spreadsheet cannot run and a vCard reader can parse.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/commands/command_line.h"
#include "app/commands/import.h"
#include "app/interchange/import_csv.h"
#include "tests/support/command_run.h"
#include "tests/support/environment.h"
#include "tests/support/records.h"
#include "tests/support/session.h"

namespace {

using testing_support::Padded;
using testing_support::PersonBytes;
using testing_support::Session;

using Outcome = testing_support::CommandOutcome;

// The subcommand with the current directory as the data directory.
Outcome Penwright(std::vector<std::string> args) {
  // The guard is a named local, so the variable stays set until the command has returned. With "."
  // as its value, a -C argument that moves to another directory takes the store along with it.
  testing_support::ScopedEnv here("PENWRIGHT_DIR", ".");
  return testing_support::RunPenwright(std::move(args));
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The stored records, each as its eight fields without their padding, "|"
// between them, still in code page 437.
std::vector<std::string> Stored(const Session& s) {
  // The widths follow the order name, street, city, state, postal code, phone and two notes, and
  // add up to 196, the record size the loop below steps by. A change to one width has to change
  // that number as well.
  static constexpr int kWidths[] = {30, 30, 20, 2, 10, 18, 43, 43};
  const std::string dat = s.readFile("recip.dat");
  std::vector<std::string> out;
  // Only whole records count: a remainder shorter than 196 bytes is passed over, and an empty
  // string gives an empty list.
  for (std::size_t at = 0; at + 196 <= dat.size(); at += 196) {
    std::string line;
    std::size_t offset = at;
    for (int k = 0; k < 8; ++k) {
      std::string field = dat.substr(offset, static_cast<std::size_t>(kWidths[k]));
      // The offset moves by the full stored width before the padding is cut, since the shortened
      // field no longer says where the next one starts.
      offset += static_cast<std::size_t>(kWidths[k]);
      while (!field.empty() && field.back() == ' ') field.pop_back();
      // The bar goes before each field but the first, so a record has seven bars even when its
      // fields are empty. A record with a name alone reads "Doe Jo|||||||".
      line += (k ? "|" : "") + field;
    }
    out.push_back(line);
  }
  return out;
}

// Pairs what the command said with what the store held right after it, so a test can check the
// report and the data against each other.
struct Imported {
  Outcome outcome;
  std::vector<std::string> records;
};

// Imports `bytes` as one file into a fresh directory.
Imported ImportInto(Session& s, const std::string& bytes, std::vector<std::string> args = {}) {
  s.writeFile("in.txt", bytes);
  // The subcommand goes in front and the file name last, with the caller's options between them:
  // {"--strict"} becomes import --strict in.txt.
  args.insert(args.begin(), "import");
  args.push_back("in.txt");
  Imported i;
  i.outcome = Penwright(args);
  // The store is read whatever the status was, so a refused import can be checked for having left
  // no records.
  i.records = Stored(s);
  return i;
}

// One row of a table for RunCases. An empty `reported` checks nothing about the report; a case
// that needs silence on some point has to name the text in `unreported`.
struct Case {
  const char* what;
  std::string file;
  std::vector<std::string> records;  // as Stored gives them
  std::vector<std::string> reported;  // parts of the report, each on some line
  // The default lets rows stop after `reported`. A row that needs `unreported` has to give `args`
  // too, since the values are matched by position.
  std::vector<std::string> args = {};
  std::vector<std::string> unreported = {};  // parts no line of the report may hold
};

// Each case gets a Session of its own, so records from one case can't turn up in the next or count
// as its duplicates. Status 0 is expected throughout, which is why files that must be refused are
// tested outside these tables.
void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Session s;
    const Imported i = ImportInto(s, c.file, c.args);
    EXPECT_EQ(i.outcome.status, 0) << c.what << "\n" << i.outcome.err;
    EXPECT_EQ(i.records, c.records) << c.what << "\n" << i.outcome.err;
    for (const std::string& part : c.reported) EXPECT_TRUE(Has(i.outcome.err, part)) << c.what << ": " << part << "\n" << i.outcome.err;
    for (const std::string& part : c.unreported) EXPECT_FALSE(Has(i.outcome.err, part)) << c.what << ": " << part;
  }
}

// Values for one field are joined with a comma and a blank when the result fits. "555-0100,
// 555-0199" is 8 + 2 + 8 = 18 characters, just the width of the phone field. Two numbers of 17
// characters would need 36, so the first stays whole and the second is reported. Addresses are not
// joined with each other: street and city come from the same address, and an empty home address
// gives way to the business one.
TEST(ImportKeepsEveryValue, SeveralColumnsForOneField) {
  RunCases({
      {"two phones that fit are joined and the second is named",
       "First Name,Last Name,Home Phone,Mobile Phone\r\nJohn,Smith,555-0100,555-0199\r\n",
       {"Smith John|||||555-0100, 555-0199||"},
       {"line 2: phone: \"555-0199\" (column \"Mobile Phone\") joined"}},
      {"a second phone with no room is reported, the first kept whole",
       "Name,Phone,Mobile\nJo Doe,+1 (555) 010-0000,+1 (555) 019-9999\n",
       {"Doe Jo|||||+1 (555) 010-0000||"},
       {"line 2: phone: another value not imported (no room): \"+1 (555) 019-9999\" (column \"Mobile\")"}},
      {"the same number twice is one value", "Name,Phone,Primary Phone\nJo Doe,555,555\n", {"Doe Jo|||||555||"}, {}},
      {"notes and comments", "Name,Notes,Comments\nJo Doe,likes tea,call after 5\n",
       {"Doe Jo||||||likes tea, call after 5|"}, {"(column \"Comments\") joined"}},
      {"a street and a home street: the first address whole, the other reported",
       "Name,Street,City,Home Street,Home City\nJo Doe,1 Main St,Aton,9 Elm Rd,Beton\n",
       {"Doe Jo|1 Main St|Aton|||||"}, {"line 2: another address not imported: \"9 Elm Rd, Beton\""}},
      {"the city of one address never goes with the street of another",
       "Name,Home Street,Home City,Business Street,Business City\nJo Doe,,,5 Work Way,Cton\n",
       {"Doe Jo|5 Work Way|Cton|||||"}, {}},
  });
}

// The header alone decides where a column goes; no case here passes an option. Several rows leave
// a preferred column empty, such as Work Phone before Mobile Number, to check that the next filled
// one supplies the value.
TEST(ImportKeepsEveryValue, KnownColumnLayoutsAndSynonyms) {
  RunCases({
      {"address book export with numbered addresses and phones",
       "Name,Given Name,Family Name,E-mail 1 - Value,Phone 1 - Type,Phone 1 - Value,Address 1 - Street,"
       "Address 1 - City,Address 1 - Region,Address 1 - Postal Code,Address 2 - Street\n"
       "Ann Lee,Ann,Lee,a@b.c,Mobile,555-1,1 Oak St,Aton,CA,90001,\n",
       {"Lee Ann|1 Oak St|Aton|CA|90001|555-1||"},
       {"columns not imported: \"E-mail 1 - Value\", \"Phone 1 - Type\""}},
      {"mail program with business and home addresses",
       "Title,First Name,Middle Name,Last Name,Business Street,Business City,Business State,Business Postal Code,"
       "Business Phone,Home Street,Home City,E-mail Address\n"
       "Mr.,John,Q,Public,2 Work Rd,Bton,NY,10001,555-2,,,j@p.q\n",
       {"Public John Q|2 Work Rd|Bton|NY|10001|555-2||"}, {"\"Title\""}},
      {"another mail program's home address lines",
       "First Name,Last Name,Display Name,Work Phone,Mobile Number,Home Address,Home Address 2,Home City,"
       "Home State,Home ZipCode\n"
       "Eva,Meier,Eva Meier,,0171 1,Hauptstr. 5,Hinterhaus,Bern,BE,3000\n",
       {"Meier Eva|Hauptstr. 5, Hinterhaus|Bern|BE|3000|0171 1||"}, {"street on several lines joined"}},
      {"common synonyms", "Name,Street,Street 2,City/Town,State/Province,ZIP/Postal Code,Cell\n"
                          "Jo Doe,1 Main St,Apt 4,Aton,OH,44101,555-3\n",
       {"Doe Jo|1 Main St, Apt 4|Aton|OH|44101|555-3||"}, {}},
  });
  // Every column that maps to nothing, in one line.
  Session s;
  const Imported i = ImportInto(s, "Name,Company,Job Title,Web Page,Birthday\nJo Doe,Acme,Boss,x.y,1.1.\n");
  // The whole report is compared, which fixes its order too: first the columns left out, in file
  // order, then the messages for single lines, then the count. "Jo Doe" is turned around because
  // the store keeps the family name first.
  EXPECT_EQ(i.outcome.err,
            "in.txt: columns not imported: \"Company\", \"Job Title\", \"Web Page\", \"Birthday\"\n"
            "in.txt: line 2: name \"Jo Doe\" turned around: family name \"Doe\", given names \"Jo\"\n"
            "1 recipient added\n");
}

// Without names the file is refused as a whole, with status 1, although its city and phone columns
// could be mapped. The store must not even be created.
TEST(ImportKeepsEveryValue, AFileWithoutANameColumnImportsNothing) {
  Session s;
  const Imported i = ImportInto(s, "Company,City,Phone\nAcme,Aton,555\n");
  EXPECT_EQ(i.outcome.status, 1);
  EXPECT_TRUE(Has(i.outcome.err, "no column gives the recipients' names")) << i.outcome.err;
  EXPECT_FALSE(s.fileExists("recip.dat"));
}

TEST(ImportKeepsEveryValue, VcardPartsWithoutAFieldAreReportedOrMapped) {
  // The N line fills family name, given name, prefix and suffix and leaves the middle part empty.
  // The ADR line starts with the PO box and ends with the country, the two parts that have no
  // field of their own.
  const std::string card =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Smith;John;;Mr.;Jr.\r\nADR;TYPE=home:PO Box 7;;1 Main St;Aton;OH;44101;USA\r\n"
      "X-SPOUSE:Jane\r\nEND:VCARD\r\n";
  RunCases({
      {"country, PO box, prefix, suffix and X- properties are each told", card,
       {"Smith John|1 Main St|Aton|OH|44101|||"},
       {"line 1: country not imported: \"USA\" (--map country=note2", "line 1: PO box not imported: \"PO Box 7\"",
        "line 1: name prefix not imported: \"Mr.\"", "line 1: name suffix not imported: \"Jr.\"",
        "line 1: X-SPOUSE not imported: \"Jane\""}},
      {"--map puts the country and the PO box into notes", card,
       {"Smith John|1 Main St|Aton|OH|44101||PO Box 7|USA"}, {}, {"--map", "country=note2", "--map", "pobox=note1"},
       {"country not imported", "PO box not imported"}},
      {"--map country=ignore leaves the country out without a word", card,
       {"Smith John|1 Main St|Aton|OH|44101|||"}, {}, {"--map", "country=ignore", "--map", "pobox=ignore"}, {"USA", "PO Box"}},
      {"a PO box alone is the street", "BEGIN:VCARD\nFN:Al Bo\nADR:PO Box 9;;;Aton;;;\nEND:VCARD\n",
       {"Bo Al|PO Box 9|Aton|||||"}, {}},
      {"a spreadsheet's country column, mapped by its kind",
       "Name,Home Street,Home City,Home Country/Region\nJo Doe,1 Main St,Aton,Canada\n",
       {"Doe Jo|1 Main St|Aton||||Canada|"}, {}, {"--map", "country=note1"}},
      {"a spreadsheet's country column, told", "Name,City,Country\nJo Doe,Aton,Canada\n", {"Doe Jo||Aton|||||"},
       {"line 2: country not imported: \"Canada\""}},
  });
}

TEST(ImportKeepsEveryValue, NothingImportableIsSkippedNeverStoredBlank) {
  RunCases({
      {"cards with only an e-mail, only X- properties, only a label, then a real one",
       "BEGIN:VCARD\nVERSION:3.0\nEMAIL:a@b.c\nEND:VCARD\n"
       "BEGIN:VCARD\nVERSION:3.0\nX-FOO:1\nEND:VCARD\n"
       "BEGIN:VCARD\nVERSION:3.0\nLABEL:1 Main St\nEND:VCARD\n"
       "BEGIN:VCARD\nVERSION:3.0\nFN:Jo Doe\nEND:VCARD\n",
       {"Doe Jo|||||||"},
       {"line 1: card without a name, address, phone or note, skipped", "line 5: card without",
        "line 9: card without"}},
      {"a row with values only in columns not imported", "Name,Email\n,a@b.c\nJo Doe,\n", {"Doe Jo|||||||"},
       {"line 2: nothing in this row for a recipient field, skipped"}},
  });
  Session s;
  const Imported i = ImportInto(s, "BEGIN:VCARD\nEMAIL:a@b\nEND:VCARD\nBEGIN:VCARD\nEMAIL:c@d\nEND:VCARD\n");
  // Stored as blanks, these two cards would be equal. The word "duplicate" in the report would
  // mean they were compared before being skipped as empty.
  EXPECT_FALSE(Has(i.outcome.err, "duplicate")) << i.outcome.err;
  EXPECT_EQ(i.records.size(), 0u);
}

TEST(ImportKeepsEveryValue, ControlCharactersFromAFileAreCleanedAndToldEscaped) {
  Session s;
  // The text is put together in pieces for two reasons: a zero byte inside a plain literal would
  // end the string there, and a hex escape takes in every hex digit after it, so the "c" behind
  // \x9B needs a literal of its own.
  const Imported i = ImportInto(s, std::string("Name,Street,Note\n\"Jo\x1b]52;c;eA==\x07 Doe\",\"1\tMain\",\"a") +
                                       std::string(1, '\0') + "b\xC2\x9B" "c\"\n");
  ASSERT_EQ(i.outcome.status, 0) << i.outcome.err;
  // Controls are removed, except that the tab becomes a blank so that "1" and "Main" stay apart.
  // The printable rest of the escape sequence, "]52;c;eA==", remains part of the name.
  EXPECT_EQ(i.records, (std::vector<std::string>{"Doe Jo]52;c;eA==|1 Main|||||abc|"}));
  EXPECT_TRUE(Has(i.outcome.err, "name: \\x1b removed, \\x07 removed: \"Doe Jo\\x1b]52;c;eA==\\x07\""));
  EXPECT_TRUE(Has(i.outcome.err, "street: \\x09 made a blank"));
  EXPECT_TRUE(Has(i.outcome.err, "note1: \\x00 removed, \\u009b removed"));
  // The cast matters where char is signed: bytes from 0x80 up would be negative there and count as
  // controls. The newline is let through because it ends the report's own lines.
  for (char c : i.outcome.err) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n') << int(c);

  // A dry run's list and its report lines carry no control either.
  Session t;
  // The literal is split after \x1b because the "c" that follows is a hex digit and would be read
  // as part of the escape.
  t.writeFile("in.csv", "Name,City\n\"A\x1b[2J B\",\"x\x1b" "c\"\n");
  const Outcome dry = Penwright({"import", "--dry-run", "in.csv"});
  for (char c : dry.out + dry.err) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n') << int(c);
}

TEST(ImportKeepsEveryValue, AHugeValueIsQuotedByItsStartAndLength) {
  Session s;
  const std::string huge(5'000'000, 'A');
  const Imported i = ImportInto(s, "Name\n" + huge + "\n");
  ASSERT_EQ(i.outcome.status, 0);
  // The name field keeps the first 30 of the five million characters. The message gives the byte
  // count in place of the full value, and the limit below keeps the whole report under 1000 bytes.
  EXPECT_TRUE(Has(i.outcome.err, " ...\" (5000000 bytes) became \"" + std::string(30, 'A') + "\"")) << i.outcome.err.substr(0, 400);
  EXPECT_LT(i.outcome.err.size(), 1000u);
}

TEST(ImportParsesRight, TelephoneUris) {
  const std::string head = "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Jo Doe\r\n";
  const std::string tail = "END:VCARD\r\n";
  // An extension is appended as " x102" if the phone field's 18 characters allow it. "+1-555-0100
  // x102" has 16 and fits; "+1-418-656-9254" has 15 and would reach 20, so the number is stored
  // whole and the extension reported. The third case also needs %2B decoded to a plus sign.
  RunCases({
      {"a tel: URI with its extension", head + "TEL;VALUE=uri;TYPE=work:tel:+1-555-0100;ext=102\r\n" + tail,
       {"Doe Jo|||||+1-555-0100 x102||"}, {}},
      {"the number whole when the extension has no room", head + "TEL;VALUE=uri:tel:+1-418-656-9254;ext=102\r\n" + tail,
       {"Doe Jo|||||+1-418-656-9254||"}, {"phone extension not imported: \"x102\" (of \"+1-418-656-9254\")"}},
      {"a tel: value without the parameter", head + "TEL:tel:%2B1-555-0100\r\n" + tail, {"Doe Jo|||||+1-555-0100||"}, {}},
      {"a sip: URI is told, never stored", head + "TEL;VALUE=uri:sip:jo@example.com\r\n" + tail, {"Doe Jo|||||||"},
       {"phone not imported, it is not a telephone number: \"sip:jo@example.com\""}},
  });
}

TEST(ImportParsesRight, OneBadCardNeverRefusesTheFile) {
  const std::string good = "BEGIN:VCARD\nFN:Al Bo\nEND:VCARD\n";
  RunCases({
      {"a card inside a card", "BEGIN:VCARD\nFN:Outer One\nBEGIN:VCARD\nFN:Inner Two\nEND:VCARD\nEND:VCARD\n" + good,
       {"Two Inner|||||||", "Bo Al|||||||"},
       {"line 1: card skipped, line 3: another card begins inside it", "line 6: text outside BEGIN:VCARD"}},
      {"a bare property name", "BEGIN:VCARD\nFN\nN:Doe;Jo\nEND:VCARD\n" + good, {"Bo Al|||||||"},
       {"line 1: card skipped, line 2: not a vCard line: \"FN\""}},
      {"a card cut off at the end", good + "BEGIN:VCARD\nFN:Cy Dee\n", {"Bo Al|||||||"},
       {"line 4: card skipped, it has no END:VCARD"}},
      {"comment lines and a backslash-continued address",
       "# exported by a phone\nBEGIN:VCARD\nVERSION:2.1\nN:Doe;Jo\nADR;HOME:;;1 Main St\\\nBack door;Aton;;;\nEND:VCARD\n",
       {"Doe Jo|1 Main St, Back door|Aton|||||"}, {"line 2: street on several lines joined"}},
  });
  Session s;
  // With --strict the damage that is otherwise skipped refuses the file: the good card behind it
  // is not stored either, and no recip.dat appears.
  const Imported strict = ImportInto(s, "BEGIN:VCARD\nFN\nEND:VCARD\n" + good, {"--strict"});
  EXPECT_EQ(strict.outcome.status, 1);
  EXPECT_TRUE(Has(strict.outcome.err, "line 2: not a vCard line")) << strict.outcome.err;
  EXPECT_FALSE(s.fileExists("recip.dat"));
}

TEST(ImportParsesRight, CsvQuotesGoneWrong) {
  RunCases({
      {"text after a closing quote skips that row and says so", "Name,Street\nJo Doe,\"5 Main St\"x\nAl Bo,2 Oak\n",
       {"Bo Al|2 Oak||||||"}, {"line 2: text after the closing quote of a value, row skipped: \"Jo Doe,\"5 Main St\"x\""}},
      {"a quote inside a value that does not start with one is a character", "Name,Note\nJo Doe,5\" tall\n",
       {"Doe Jo||||||5\" tall|"}, {}},
  });
  Session s;
  const Imported swallowed = ImportInto(s, "Name,Street\nJo Doe,\"1 Main\nAl Bo,2 Oak\nCy Dee,3 Elm\n");
  EXPECT_EQ(swallowed.outcome.status, 1);
  EXPECT_TRUE(Has(swallowed.outcome.err, "line 2: a quoted value is never closed; it takes in the 2 lines after it"))
      << swallowed.outcome.err;
  Session t;
  const Imported strict = ImportInto(t, "Name,Street\nJo Doe,\"5 Main St\"x\n", {"--strict"});
  EXPECT_EQ(strict.outcome.status, 1);
  EXPECT_TRUE(Has(strict.outcome.err, "line 2: text after the closing quote")) << strict.outcome.err;
}

TEST(ImportParsesRight, LineNumbersAreThoseOfTheRecordsFirstLineForEveryLineEnd) {
  for (const std::string end : {"\n", "\r\n", "\r"}) {
    const ImportReading r = ReadCsv("Name,Note" + end + "Ann" + end + "Bee,\"two" + end + "lines\"" + end + "Cy" + end);
    ASSERT_EQ(r.error, "");
    std::vector<int> lines;
    for (const ImportedPerson& p : r.people) lines.push_back(p.line);
    EXPECT_EQ(lines, (std::vector<int>{2, 3, 5})) << (end == "\r" ? "CR" : end == "\n" ? "LF" : "CR LF");
  }
}

TEST(ImportParsesRight, Encodings) {
  // "Name\nMüller Jörg\n" in the encodings files come in.
  const std::string windows = "Name\nM\xFCller J\xF6rg\n";
  // Each byte becomes one 16-bit unit behind a byte order mark. This works because ü and ö have
  // the same numbers, FC and F6, in windows-1252 and in Unicode; it would not hold for
  // windows-1252 characters between 80 and 9F.
  auto utf16 = [&](bool little) {
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    for (char c : windows) {
      out += little ? c : '\0';
      out += little ? '\0' : c;
    }
    return out;
  };
  const std::string utf16le = utf16(true), utf16be = utf16(false);
  // The expected names are in code page 437, where ü is 81 and ö is 94. They are also turned
  // around, since the last word of a single name column is taken as the family name.
  RunCases({
      {"UTF-16 little-endian", utf16le, {"J\x94rg M\x81ller|||||||"}, {}},
      {"UTF-16 big-endian", utf16be, {"J\x94rg M\x81ller|||||||"}, {}},
      {"windows-1252 when named", windows, {"J\x94rg M\x81ller|||||||"}, {}, {"--encoding", "windows-1252"}},
      {"code page 437 when named", "Name\nM\x81ller J\x94rg\n", {"J\x94rg M\x81ller|||||||"}, {}, {"--encoding", "cp437"}},
  });
  Session s;
  // The same bytes without --encoding are not valid UTF-8. The import does not guess: it names the
  // line, suggests the option and stores nothing.
  const Imported refused = ImportInto(s, windows);
  EXPECT_EQ(refused.outcome.status, 1);
  EXPECT_TRUE(Has(refused.outcome.err, "line 2 is not UTF-8")) << refused.outcome.err;
  EXPECT_TRUE(Has(refused.outcome.err, "--encoding windows-1252")) << refused.outcome.err;
  EXPECT_FALSE(s.fileExists("recip.dat"));
  Session t;
  const Imported unknown = ImportInto(t, windows, {"--encoding", "no-such-set"});
  EXPECT_EQ(unknown.outcome.status, 1);
  EXPECT_TRUE(Has(unknown.outcome.err, "no-such-set")) << unknown.outcome.err;
}

// --encoding names the character set of the file's bytes; a CHARSET
// parameter that of a value's. A value whose bytes the whole file's
// decoding already turned into text is not converted a second time; a
// quoted-printable value's bytes only come out of their escapes, and its
// CHARSET still says what they are.
TEST(ImportParsesRight, AValueIsConvertedFromOneCharacterSetOnly) {
  // The N line declares its character set and the NOTE line does not, so one file shows both ways
  // of finding it. In the table below, converting N a second time would spoil the ü and ö, while
  // leaving NOTE unconverted would lose the é.
  const std::string card = "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1:M\xFCller;J\xF6rg\r\nNOTE:Caf\xE9\r\nEND:VCARD\r\n";
  auto utf16le = [](const std::string& latin1) {
    std::string out = "\xFF\xFE";
    for (char c : latin1) out += {c, '\0'};
    return out;
  };
  RunCases({
      {"a CHARSET line in a file named by --encoding", card, {"M\x81ller J\x94rg||||||Caf\x82|"}, {}, {"--encoding", "latin1"}},
      {"a quoted-printable CHARSET value in a file named by --encoding",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;J=F6rg\r\n"
       "NOTE:Caf\xE9\r\nEND:VCARD\r\n",
       {"M\x81ller J\x94rg||||||Caf\x82|"}, {}, {"--encoding", "latin1"}},
      {"a CHARSET line in a UTF-16 file", utf16le(card), {"M\x81ller J\x94rg||||||Caf\x82|"}, {}},
      {"a CHARSET line in a UTF-8 file is converted by it alone",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1:M\xFCller;J\xF6rg\r\nNOTE:Caf\xC3\xA9\r\nEND:VCARD\r\n",
       {"M\x81ller J\x94rg||||||Caf\x82|"}, {}},
  });
}

// What an export writes a value with, blanks at its start included, is what
// its import stores again.
TEST(ExportIsSafeToOpen, BlanksAValueStartsWithComeBackFromEitherFormat) {
  Session s;
  // The blanks count towards the field widths: " I" fills the two characters of the state. The
  // values are chosen to fit, so nothing is shortened on the way and the stored bytes can be
  // compared whole.
  const std::string dat = PersonBytes({"Smith John", "  Apt 5", " Springfield", " I", "  62701", " 555-0100",
                                       "   indented note", " second"});
  s.writeFile("recip.dat", dat);
  s.writeFile("recip.idx", Padded("Smith John", 30));
  for (const std::string format : {"csv", "vcard"}) {
    ASSERT_EQ(Penwright({"export", "--format", format, "-o", "out." + format}).status, 0) << format;
    std::filesystem::create_directory(format);
    const Outcome imported = Penwright({"-C", format, "import", "../out." + format});
    // The -C option leaves the test process itself in the other directory. Going back comes before
    // the ASSERT, which returns from the test at once on failure and would otherwise leave the
    // directory changed.
    std::filesystem::current_path(s.dir());
    ASSERT_EQ(imported.status, 0) << format << "\n" << imported.err;
    EXPECT_EQ(s.readFile(format + "/recip.dat"), dat) << format << "\n" << s.readFile("out." + format);
  }
}

// A store whose values a spreadsheet would take for formulas, the screen's
// symbols, blanks a value starts with, and a value that looks like a mark.
std::string FormulaStore() {
  // Values are placed where they fit, not where they make sense: "@SUM(1)" is in the postal code
  // and "-10%" in the phone. The low codes in the second record are symbols in code page 437, for
  // instance 0D and 0E for two notes.
  return PersonBytes({"Smith John", "  Apt 5", "=1+1", "", "@SUM(1)", "-10%", "+1 555 0100", "'=x"}) +
         PersonBytes({"Tune \x0D\x0E", "\x01 \x15 \x14 \x7F", "", "", "", "", "=HYPERLINK(\"http://x\")", ""});
}

TEST(ExportIsSafeToOpen, FormulasAreTextAndComeBackByteIdentical) {
  Session s;
  const std::string dat = FormulaStore();
  s.writeFile("recip.dat", dat);
  s.writeFile("recip.idx", Padded("Smith John", 30) + Padded("Tune \x0D\x0E", 30));
  const Outcome first = Penwright({"export", "-o", "out.csv"});
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string csv = s.readFile("out.csv");
  // The export puts an apostrophe before a value that a spreadsheet would calculate. "'=x", which
  // already looks marked, gets a second one, so that import can take off exactly one and arrive at
  // the stored value. The text after the value may be a comma or a line end, as the last column
  // closes the row.
  for (const char* marked : {"'=1+1", "'@SUM(1)", "'-10%", "'+1 555 0100", "''=x", "\"'=HYPERLINK(\"\"http://x\"\")\""})
    EXPECT_TRUE(Has(csv, std::string(",") + marked + ",") || Has(csv, std::string(",") + marked + "\r\n")) << marked << "\n" << csv;
  EXPECT_TRUE(Has(csv, "Tune,\xE2\x99\xAA\xE2\x99\xAB,\xE2\x98\xBA \xC2\xA7 \xC2\xB6 \xE2\x8C\x82,")) << csv;
  EXPECT_TRUE(Has(csv, ",\"  Apt 5\","));
  for (char c : csv) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\r' && c != '\n') << int(c);

  std::filesystem::create_directory("again");
  const Outcome imported = Penwright({"-C", "again", "import", "../out.csv"});
  std::filesystem::current_path(s.dir());
  ASSERT_EQ(imported.status, 0) << imported.err;
  // The comparison covers the padding as well, so a blank or an apostrophe lost or gained in any
  // field shows up. The second export below then has to give the same text as the first.
  EXPECT_EQ(s.readFile("again/recip.dat"), dat);
  const Outcome second = Penwright({"-C", "again", "export"});
  std::filesystem::current_path(s.dir());
  EXPECT_EQ(second.out, csv);

  // --raw writes the values without the apostrophe. It is used here only to look at the output;
  // the round trip with the byte order mark below exports without it, so that the marks are there
  // for import to remove.
  const Outcome raw = Penwright({"export", "--raw", "--bom"});
  EXPECT_EQ(raw.out.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_TRUE(Has(raw.out, ",=1+1,")) << raw.out;
  s.writeFile("bom.csv", Penwright({"export", "--bom"}).out);
  std::filesystem::create_directory("third");
  // The byte order mark stands directly before the first column heading. If import did not strip
  // it, that heading would not be recognised.
  ASSERT_EQ(Penwright({"-C", "third", "import", "../bom.csv"}).status, 0);
  std::filesystem::current_path(s.dir());
  EXPECT_EQ(s.readFile("third/recip.dat"), dat);
}

TEST(ExportIsSafeToOpen, TheVcardExportParsesWithARealVcardReader) {
  Session s;
  s.writeFile("recip.dat", FormulaStore());
  s.writeFile("recip.idx", Padded("Smith John", 30) + Padded("Tune \x0D\x0E", 30));
  ASSERT_EQ(Penwright({"export", "--format", "vcard", "-o", "out.vcf"}).status, 0);
  // Debian's python3-vobject reads every card; the names and notes come
  // out as stored, the symbols as themselves.
  const std::string script =
      "import sys, vobject\n"
      "cards = list(vobject.readComponents(open(sys.argv[1], encoding='utf-8').read()))\n"
      "for c in cards: print(c.fn.value + '|' + c.adr.value.street + '|' + ';'.join(n.value for n in c.contents.get('note', [])))\n";
  s.writeFile("read.py", script);
  // The error output is joined to the normal one, so that a Python traceback, or the message that
  // the module is missing, appears in the failure text of the check on the exit status.
  const std::string command = "/usr/bin/python3 read.py out.vcf 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[512];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << output;
  // The formatted name has the given name first, the reverse of the stored order. Values carry no
  // apostrophe of the CSV kind: "+1 555 0100" is plain, and "'=x" has only its own.
  EXPECT_EQ(output,
            "John Smith|  Apt 5|+1 555 0100;'=x\n"
            "\xE2\x99\xAA\xE2\x99\xAB Tune|\xE2\x98\xBA \xC2\xA7 \xC2\xB6 \xE2\x8C\x82|=HYPERLINK(\"http://x\")\n");
}

TEST(ExportIsSafeToOpen, ImportTurnsThePcSymbolsIntoTheirCodes) {
  Session s;
  // Mapping the column to name stores it as it stands. Left to the default, "Doe Jo" would be
  // taken as given name first and turned around.
  const Imported i = ImportInto(s, "Name,Note\n\"Doe Jo\",\"\xE2\x98\xBA \xC2\xA7 \xC2\xB6 \xE2\x99\xAA \xE2\x8C\x82 \xE2\x80\xA2\"\n",
                                {"--map", "name=name"});
  ASSERT_EQ(i.outcome.status, 0) << i.outcome.err;
  // These codes are below 20 hex or equal to 7F, but they come from printable Unicode symbols and
  // so must be kept: the bullet becomes 07. A raw 07 byte in a file is removed instead, as the
  // control character test above shows.
  EXPECT_EQ(i.records, (std::vector<std::string>{"Doe Jo||||||\x01 \x15 \x14 \x0D \x7F \x07|"}));
  EXPECT_FALSE(Has(i.outcome.err, "transliterated")) << i.outcome.err;
}

}  // namespace

namespace {

bool NoControls(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\n') return false;
  return true;
}

TEST(OutsideTextInMessages, StoredControlsReachNoTerminalInMergeCheckOrPrint) {
  // A name and a letter line holding ESC sequences an older import let in.
  Session s;
  // The files are written directly, past the cleaning that import does, so the commands meet
  // controls already in the store. The name in recip.idx has to repeat the one in recip.dat.
  s.writeFile("recip.dat", PersonBytes({"Evil \x1b]0;owned\x07 One", "", "", "", "", "", "", ""}));
  s.writeFile("recip.idx", Padded("Evil \x1b]0;owned\x07 One", 30));
  s.writeFile("letter.idx", Padded("Note \x1b[2J", 50) + Padded("1.frm", 12));
  // The second line holds nothing but a field, and the recipient's street is empty, so the merge
  // drops it. That gives the check a message in which the stored name is quoted. The 1A byte ends
  // the letter.
  s.writeFile("1.frm", "Dear <NAME>, \x1b[31m\r\n<STREET>\r\n\x1A");
  s.writeFile("user.dat", PersonBytes({"Brown Anne", "", "", "", "", "", "", ""}));
  const Outcome check = Penwright({"merge", "1", "--check", "--all"});
  EXPECT_TRUE(NoControls(check.out + check.err)) << check.out;
  EXPECT_TRUE(Has(check.out, "letter \"Note \\x1b[2J\"")) << check.out;
  EXPECT_TRUE(Has(check.out, "Evil \\x1b]0;owned\\x07 One: line 2 dropped (empty): <STREET>\n")) << check.out;
  // The file: form sends the print to a file in the session's directory. The variable is removed
  // right after the run, since the environment is shared with the tests that follow in this
  // process.
  setenv("PENWRIGHT_PRINTER", ("file:" + (s.dir() / "printed").string()).c_str(), 1);
  const Outcome printed = Penwright({"print", "1", "--all"});
  unsetenv("PENWRIGHT_PRINTER");
  EXPECT_EQ(printed.out, "Evil \\x1b]0;owned\\x07 One: printed\n") << printed.err;
  EXPECT_TRUE(NoControls(printed.err));
}

}  // namespace
