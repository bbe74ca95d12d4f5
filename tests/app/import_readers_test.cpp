// The import readers on small fixtures: CSV quoting, delimiters, byte order
// mark, header synonyms and unknown columns, short and long rows; vCard
// folding, escapes, 2.1 quoted-printable, several TEL and ADR; and the
// conversion to code page 437 with every transliteration and cut reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/commands/import.h"
#include "app/interchange/import_csv.h"
#include "app/interchange/import_vcard.h"
#include "app/interchange/text_convert.h"

namespace {

// A person's fields as one readable string: "name|street|city|state|zip|phone|note1|note2".
std::string Fields(const ImportedPerson& p) {
  // The bar goes in front of each field but the first, so the eight fields give seven bars even
  // when they are empty. "Smith|||||||" is a family name and seven empty fields, and a value in
  // the wrong field shows as a shifted bar.
  std::string out;
  for (std::size_t i = 0; i < p.fields.size(); ++i) out += (i ? "|" : "") + p.fields[i];
  return out;
}

// One string per person in reading order, so a single comparison catches a missing, extra or
// misplaced person as well as a wrong field.
std::vector<std::string> AllFields(const ImportReading& r) {
  std::vector<std::string> out;
  for (const ImportedPerson& p : r.people) out.push_back(Fields(p));
  return out;
}

// A match anywhere inside a note is enough, so the tests need not repeat its whole wording. An
// empty list mentions nothing.
bool Mentions(const std::vector<std::string>& notes, const std::string& text) {
  for (const std::string& n : notes)
    if (n.find(text) != std::string::npos) return true;
  return false;
}

// The expected people are written in the form Fields gives, and "what" names the case when it
// fails.
struct CsvCase {
  const char* what;
  std::string input;
  std::vector<std::string> people;
};

// Separate family and given name columns are joined as they stand: "Smith" and "John" give "Smith
// John". A single name column is read in natural order and turned around, so "Mary Ann Lee"
// becomes "Lee Mary Ann", while "Doe, Jane" has its family name first already and only loses the
// comma.
TEST(CsvReader, ReadsQuotingDelimitersAndHeaderSynonyms) {
  // Phone and Mobile both feed the phone field: row A has an empty Phone and takes 555, row B
  // keeps 777. In the short row the missing City and Phone stay empty, and the blank lines around
  // it yield no person.
  const CsvCase cases[] = {
      {"plain comma", "Last name,First name,City\nSmith,John,Springfield\n", {"Smith John||Springfield|||||"}},
      {"quoted comma, quote and line break",
       "Surname,Given name,Address,Notes\r\n\"O\"\"Neil\",Pat,\"1 Main St, Apt 2\",\"two\r\nlines\"\r\n",
       {"O\"Neil Pat|1 Main St, Apt 2|||||two\r\nlines|"}},
      {"semicolon", "Family name;First name;Town;Postcode\nMeier;Eva;Bern;3000\n", {"Meier Eva||Bern||3000|||"}},
      {"tab, blanks inside kept", "Name\tTelephone\tRegion\nMary Ann Lee\t 555 1 \tCA\n",
       {"Lee Mary Ann|||CA||555 1||"}},
      {"byte order mark", "\xEF\xBB\xBFName,ZIP\nJo Doe,12345\n", {"Doe Jo||||12345|||"}},
      {"case and punctuation of headers", "FULL NAME,Zip-Code,Mobile,note 2\n\"Doe, Jane\",1,2,3\n",
       {"Doe Jane||||1|2||3"}},
      {"short row and blank lines", "Last name,First name,City,Phone\n\nSmith,John\n\n", {"Smith John|||||||"}},
      {"first non-empty column of a field wins", "Name,Phone,Mobile\nA,,555\nB,777,\n", {"A|||||555||", "B|||||777||"}},
      {"no final line end", "Last name\nSmith", {"Smith|||||||"}},
  };
  // EXPECT lets the remaining cases run after a failure, each failure carrying its case's name.
  for (const CsvCase& c : cases) {
    const ImportReading r = ReadCsv(c.input);
    EXPECT_EQ(r.error, "") << c.what;
    EXPECT_EQ(AllFields(r), c.people) << c.what;
  }
}

// Only the first row counts: it holds two semicolons, and the four commas of the second row do not
// outvote them. Commas inside quotes are not counted either, two tabs beat one comma, and a header
// without a delimiter falls back to the comma.
TEST(CsvReader, SniffsTheDelimiterOutsideQuotesOnTheHeaderRow) {
  EXPECT_EQ(SniffDelimiter("a;b;c\n1,2,3,4,5\n"), ';');
  EXPECT_EQ(SniffDelimiter("\"a,b,c\";d\n"), ';');
  EXPECT_EQ(SniffDelimiter("a\tb,c\td\n"), '\t');
  EXPECT_EQ(SniffDelimiter("name\n"), ',');
}

TEST(CsvReader, ReportsUnknownColumnsLongRowsAndTheLineEachRowStartsOn) {
  const ImportReading r =
      ReadCsv("Name,Email,City\n\"Ann\nBee\",a@b,X\nCy Dee,c@d,Y,extra,more\n\nEd Fox,,Z\n,,\n");
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.notes, (std::vector<std::string>{"columns not imported: \"Email\"", "line 7: row without values skipped"}));
  // ASSERT ends the test here when a person is missing, since the lines below index the list.
  ASSERT_EQ(r.people.size(), 3u);
  EXPECT_EQ(r.people[0].line, 2);
  EXPECT_EQ(r.people[1].line, 4);
  EXPECT_EQ(r.people[2].line, 6);
  // This row has five values under three columns, which leaves two over. The note belongs to the
  // person, not to the file.
  EXPECT_TRUE(Mentions(r.people[1].notes, "2 values beyond the last column not imported"));
  // A line break inside a name is a blank between its words.
  EXPECT_EQ(r.people[0].notes,
            std::vector<std::string>{"name \"Ann Bee\" turned around: family name \"Bee\", given names \"Ann\""});
}

// The mapped headers match in any case, "who" for "Who". A column mapped to Name is taken as
// already stored family name first, so "Smith John" is not turned around as it would be under a
// recognized "Name" header, and Ignore keeps the 5 out of the phone field.
TEST(CsvReader, MappingsOverrideTheHeaderAndBadFilesAreRefused) {
  const ImportReading mapped =
      ReadCsv("Who,Where,Phone\nSmith John,Main St,5\n",
              {{"who", ColumnTarget::Name}, {"WHERE", ColumnTarget::Street}, {"phone", ColumnTarget::Ignore}});
  EXPECT_EQ(AllFields(mapped), std::vector<std::string>{"Smith John|Main St||||||"});

  // A quote still open at the end of the input refuses the whole file. The tests below check only
  // that there is an error, not its wording.
  EXPECT_NE(ReadCsv("Name\n\"never closed\n").error, "");
  EXPECT_NE(ReadCsv("Email,Age\nx,1\n").error, "");  // no column names a field
  EXPECT_NE(ReadCsv("").error, "");
  // A mapping for a column the header does not have is an error, even though the file could be
  // read without it.
  EXPECT_NE(ReadCsv("Name\nx\n", {{"Nope", ColumnTarget::City}}).error, "");
}

struct VcardCase {
  const char* what;
  std::string input;
  std::vector<std::string> people;
};

// N decides the name when a card has both N and FN, and the "Dr." in its fourth part is dropped.
// With FN alone the last word moves to the front: "Al Bo Cy" becomes "Cy Al Bo". ADR gives the
// street from its third part, and the country at its end is not kept.
TEST(VcardReader, ReadsVersionsFoldingEscapesAndQuotedPrintable) {
  // Unfolding removes the line break and one blank, so the second blank before "folded" survives
  // as the space between the words. In quoted-printable a "=" at the line's end joins the next
  // line, while =0D=0A is a real line break in the street. The split literals stop a following "e"
  // from being read as part of the hex escape.
  const VcardCase cases[] = {
      {"4.0 with N, ADR, TEL, two NOTEs",
       "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Smith;John;Paul;Dr.;\r\nFN:Dr. John Smith\r\n"
       "ADR;TYPE=home:;;1 Main St;Springfield;IL;62701;USA\r\nTEL;VALUE=uri:tel:555\r\n"
       "NOTE:first\r\nNOTE:second\r\nEND:VCARD\r\n",
       {"Smith John Paul|1 Main St|Springfield|IL|62701|555|first|second"}},
      {"3.0 folded line and escapes",
       "BEGIN:VCARD\nVERSION:3.0\nFN:Anne Brown\nNOTE:a\\, b\\; c\\\\ d\\nnext line\n  folded\nEND:VCARD\n",
       {"Brown Anne||||||a, b; c\\ d\nnext line folded|"}},
      {"2.1 quoted-printable with soft line break and charset",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=B6rg\r\n"
       "ADR;HOME;QUOTED-PRINTABLE:;;Hauptstra=C3=9Fe 1=0D=0A=\r\nHinterhaus;Berlin;;10115;\r\n"
       "NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=ISO-8859-1:caf=E9\r\nEND:VCARD\r\n",
       {"M\xC3\xBCller J\xC3\xB6rg|Hauptstra\xC3\x9F" "e 1\r\nHinterhaus|Berlin||10115||caf\xC3\xA9|"}},
      {"group prefixes and quoted parameter values",
       "begin:vcard\nitem1.TEL;TYPE=\"cell,voice\":+1 2\nitem1.X-ABLabel:mobile\nN:Lee;Kim\nend:vcard\n",
       {"Lee Kim|||||+1 2||"}},
      {"two cards, FN only", "BEGIN:VCARD\nFN:Jo\nEND:VCARD\nBEGIN:VCARD\nFN:Al Bo Cy\nEND:VCARD\n",
       {"Jo|||||||", "Cy Al Bo|||||||"}},
  };
  // No options are passed here; strict reading has its own test below.
  for (const VcardCase& c : cases) {
    const ImportReading r = ReadVcard(c.input);
    EXPECT_EQ(r.error, "") << c.what;
    EXPECT_EQ(AllFields(r), c.people) << c.what;
  }
}

// The second TEL wins over the first because its quoted type list contains "pref". The other two
// become extras in card order.
TEST(VcardReader, KeepsThePreferredPhoneAndTheFirstAddressAndReportsTheRest) {
  const ImportReading r = ReadVcard(
      "BEGIN:VCARD\nVERSION:3.0\nN:Doe;Jo\nTEL;TYPE=cell:111\nTEL;TYPE=\"home,pref\":222\nTEL:333\n"
      "ADR:;;First St;A;;;\nADR:;;Second St;B;;;\nNOTE:1\nNOTE:2\nNOTE:3\nEMAIL:x@y\nEND:VCARD\n");
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(r.people.size(), 1u);
  // The two note fields take the first two NOTEs, and the third is listed below as an extra value
  // of note2.
  EXPECT_EQ(Fields(r.people[0]), "Doe Jo|First St|A|||222|1|2");
  std::vector<std::string> extras;
  // Each extra is written as field name and value, which checks in one comparison where it
  // belonged and what it held.
  for (const ExtraValue& e : r.people[0].extras) extras.push_back(std::string(InfoOf(e.field).name) + "=" + e.value);
  EXPECT_EQ(extras, (std::vector<std::string>{"phone=111", "phone=333", "note2=3"}));
  EXPECT_TRUE(Mentions(r.people[0].notes, "another address not imported"));
  EXPECT_TRUE(Mentions(r.notes, "EMAIL"));
}

// The inputs are a card without its end, a property outside a card, a card begun inside another,
// and a line without a colon. The true in ReadOptions asks for strict reading.
TEST(VcardReader, StrictRefusesBrokenStructure) {
  for (const char* input : {"BEGIN:VCARD\nFN:x\n", "FN:x\n", "BEGIN:VCARD\nBEGIN:VCARD\nEND:VCARD\n",
                            "BEGIN:VCARD\nno colon here\nEND:VCARD\n"})
    EXPECT_NE(ReadVcard(input, ReadOptions{{}, true}).error, "") << input;
  // The check skips a byte order mark, line ends and blanks and ignores case, but the card must
  // come first: the same words later in a CSV header do not count.
  EXPECT_TRUE(LooksLikeVcard("\xEF\xBB\xBF\r\n  begin:vcard\r\n"));
  EXPECT_FALSE(LooksLikeVcard("Name,BEGIN:VCARD\n"));
}

// The flag tells whether a character was replaced by a spelling of it. It stays false for the
// letter that the code page has, for the no-break space and for the romanized sign.
TEST(TextConversion, TransliteratesWhatCodePage437Lacks) {
  struct Case {
    std::string utf8;
    std::string cp437;
    bool transliterated;
  };
  const Case cases[] = {
      {"plain", "plain", false},
      {"M\xC3\xBCller", "M\x81ller", false},       // ü is in CP437
      {"\xC5\x81ukasz", "Lukasz", true},           // Ł
      {"\xE2\x82\xAC" "5", "EUR5", true},          // €
      {"a\xC2\xA0" "b", "a b", false},             // no-break space: a blank, never byte 255
      {"\xE6\x97\xA5", "ri", false},               // romanized
  };
  for (const Case& c : cases) {
    const ConvertedText t = Utf8ToCp437(c.utf8);
    EXPECT_EQ(t.text, c.cp437) << c.utf8;
    EXPECT_EQ(t.transliterated, c.transliterated) << c.utf8;
    EXPECT_FALSE(t.invalid) << c.utf8;
  }
  // The byte FF cannot occur in UTF-8. It becomes a "?" and sets the invalid flag, while the text
  // around it is kept.
  const ConvertedText bad = Utf8ToCp437("a\xFF" "b");
  EXPECT_TRUE(bad.invalid);
  EXPECT_EQ(bad.text, "a?b");
  // Back from CP437 the byte 255 is a no-break space again. The two directions are not inverse
  // here, since Utf8ToCp437 turns that character into a plain blank.
  EXPECT_EQ(Cp437ToUtf8("M\x81ller \xFF"), "M\xC3\xBCller \xC2\xA0");
}

// Fields have fixed widths and are filled up with blanks: name and street 30, city 20, state 2,
// ZIP code 10.
TEST(TextConversion, EveryCutAndTransliterationIsReportedPerField) {
  ImportedPerson p;
  p[PersonField::Name] = "Featherstonehaugh-Worthington Alexandra";
  p[PersonField::City] = "\xC5\x81" "\xC3\xB3" "d\xC5\xBA";  // Łódź
  p[PersonField::Street] = "1 Main St\r\nBack door";
  p[PersonField::State] = "NRW";
  const ConvertedPerson c = ConvertPerson(p);
  // The family name takes 29 characters, so the thirtieth is the blank after it and nothing of
  // "Alexandra" remains.
  EXPECT_EQ(FieldText(c.record.name), "Featherstonehaugh-Worthington ");
  // Two of the four letters are replaced, while the second one is in CP437 as byte A2. The change
  // is still reported once for the field. The literal is split because "d" is a hex digit.
  EXPECT_EQ(FieldText(c.record.city), std::string("L\xA2" "dz") + std::string(16, ' '));
  EXPECT_EQ(FieldText(c.record.street), "1 Main St, Back door" + std::string(10, ' '));
  EXPECT_EQ(FieldText(c.record.state), "NR");
  EXPECT_EQ(FieldText(c.record.zip), std::string(10, ' '));
  EXPECT_TRUE(Mentions(c.changes, "name cut to 30 characters: \"Featherstonehaugh-Worthington Alexandra\""));
  EXPECT_TRUE(Mentions(c.changes, "city transliterated"));
  EXPECT_TRUE(Mentions(c.changes, "street on several lines joined"));
  EXPECT_TRUE(Mentions(c.changes, "state cut to 2 characters"));
  // The exact count shows that filling up with blanks and the empty fields are not reported as
  // changes.
  EXPECT_EQ(c.changes.size(), 4u);
}

// The last word is taken for the family name and moved to the front. A comma means the family name
// already leads, so only the comma and the stray blanks go. One word or none has nothing to move.
TEST(NameOrder, NaturalNamesAreStoredFamilyNameFirst) {
  EXPECT_EQ(FamilyNameFirst("John Paul Smith"), "Smith John Paul");
  EXPECT_EQ(FamilyNameFirst("  Smith,  John "), "Smith John");
  EXPECT_EQ(FamilyNameFirst("Cher"), "Cher");
  EXPECT_EQ(FamilyNameFirst(""), "");
}

}  // namespace

namespace {

// The rule for duplicates, written out plainly: name and street without the
// blanks, tabs and NULs at their ends, A-Z as a-z, the hard blank (255) as a
// blank, a line break between the two.
std::string PlainKey(const std::string& name, const std::string& street) {
  auto fold = [](std::string field) {
    // The length is given because the set contains a NUL, at which a plain C string would end.
    const std::string ends(" \t\0", 3);
    const std::size_t first = field.find_first_not_of(ends);
    // A field with nothing but blanks, tabs and NULs folds to empty. Without this return, substr
    // would throw on npos.
    if (first == std::string::npos) return std::string();
    // For "  Ann " followed by a tab, first is 2 and the last kept place is 4, which gives a
    // length of 3.
    field = field.substr(first, field.find_last_not_of(ends) - first + 1);
    // This comes after the trimming, so a hard blank at an end is kept and becomes a plain blank
    // in the key. Only A-Z are folded; accented letters keep their bytes.
    for (char& c : field) c = c == '\xFF' ? ' ' : c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return field;
  };
  return fold(name) + "\n" + fold(street);
}

// Each of the 255 byte values other than NUL is tried at each of the 30 places.
TEST(DuplicateKey, FoldsEveryByteAtEveryPlaceAsThePlainRuleDoes) {
  for (int byte = 1; byte < 256; ++byte) {
    for (std::size_t at = 0; at < 30; ++at) {
      // The byte among letters of both cases, in a name and in a full street.
      std::string name = "Mary Ann ZOE van-der-Berg Q";
      // The text is 27 characters long, so the name ends in three blanks and the trimming has work
      // to do.
      name.resize(30, ' ');
      // The signs "@", "[", "`" and "{" are the direct neighbours of A, Z, a and z in ASCII, so a
      // letter range that is off by one shows up.
      std::string street = "12 AZaz@[`{ Street\xFF" "Nord 9 ab";
      // The street is filled with letters instead of blanks, so it uses its full width and has no
      // end to trim before the byte is put in.
      street.resize(30, 'M');
      name[at] = static_cast<char>(byte);
      // The street is changed at the mirrored place: when the byte is first in the name it is last
      // in the street, so one record tests both ends.
      street[29 - at] = static_cast<char>(byte);
      PersonRecord r;
      SetField(r.name, name);
      SetField(r.street, street);
      // ASSERT stops at the first difference, as one mistake could otherwise fail thousands of
      // times.
      ASSERT_EQ(DuplicateKey(r), PlainKey(name, street)) << "byte " << byte << " at " << at;
    }
  }
}

}  // namespace
