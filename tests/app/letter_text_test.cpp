// The text a recipient reads, case by case: values without stray blanks and
// conditional text, for recipients whose fields are empty, full or hold
// blanks. Each case's expected lines are written out by hand; the merge
// model must give them too, and so must every way a letter leaves the
// program: the print run to a file, `merge --text` and the preview.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/commands/merge_command.h"
#include "app/interchange/text_convert.h"
#include "app/merge/merge.h"
#include "app/screens/merge_print.h"
#include "app/screens/preview.h"
#include "app/stores/recipient_store.h"
#include "tests/app/shell_script.h"
#include "tests/support/environment.h"
#include "tests/support/merge_model.h"
#include "tests/support/session.h"
#include "widgets/screen_defaults.h"

namespace {

using namespace testing_support::merge_model;
using testing_support::Esc;
using testing_support::Padded;
using testing_support::PersonBytes;
using testing_support::Session;

// The order is that of the stored record; two fields swapped here would put values under the wrong
// placeholders.
std::string Bytes(const Fields& f) { return PersonBytes({f.name, f.street, f.city, f.state, f.zip, f.phone, f.note1, f.note2}); }

// Stands for today's date in the expected lines.
constexpr const char* kToday = "(today)";

// A case has one recipient and the lines expected for him. The line kToday is exchanged for the
// real date when the test runs.
struct Case {
  const char* what;
  Lines letter;
  Fields to;
  Lines printed;  // before the page's padding
};

// Has all fields but the second note, so <NOTE2> is the one placeholder that comes out empty for
// him.
const Fields kJohn{.name = "Smith John", .street = "12 Oak Street", .city = "Springfield", .state = "IL",
                   .zip = "62701", .phone = "555-0100", .note1 = "Call me", .note2 = ""};
// The fields not named, such as the state and the notes, stay empty.
const Fields kBerlin{.name = "Weber Anna", .city = "Berlin", .zip = "10115"};
const Fields kKobenhavn{.name = "Holm Lars", .city = "Kobenhavn", .state = "", .zip = "1165"};
// The same person as above but with blanks in the state and the ZIP code filled to ten characters.
// Both must print the same line, so blanks count as no value.
const Fields kBlankState{.name = "Holm Lars", .city = "Kobenhavn", .state = "  ", .zip = "1165      "};
// A name of one word gives neither a first nor a last name, and the small "ca" shows that a value
// is printed as stored.
const Fields kCher{.name = "Cher", .city = "Malibu", .state = "ca"};

// An empty value takes its neighbouring blank along: without first and last name "Dear <FIRSTNAME>
// <LASTNAME>," prints "Dear,". Values run together get a blank, as in "John Smith". A ZIP code
// keeps its width of ten, which is why "62701" is followed by five blanks.
const std::vector<Case>& Cases() {
  // Lines holding only a condition's tags vanish, while an empty line inside a true condition
  // stays as a paragraph break. Comparison ignores case for accented letters too: the bytes 90 and
  // 82 are the capital and small form of one letter. Without <ENDIF> the tag is printed, though
  // <NOTE1> after it is still filled in. Tags that arrive within a value are not acted on.
  static const std::vector<Case> cases = {
      {"first name before a comma", {"Dear <FIRSTNAME>,"}, kJohn, {"Dear John,"}},
      {"first and last name run together", {"<FIRSTNAME><LASTNAME>"}, kJohn, {"John Smith"}},
      {"first and last name with a blank", {"<FIRSTNAME> <LASTNAME>"}, kJohn, {"John Smith"}},
      {"last name before a word", {"The <LASTNAME>family"}, kJohn, {"The Smith family"}},
      {"a name without first or last name", {"Dear <FIRSTNAME> <LASTNAME>,"}, kCher, {"Dear,"}},
      {"ZIP code before the city", {"<ZIP> <CITY>"}, kBerlin, {"10115 Berlin"}},
      {"an address with all its fields", {"<CITY>, <STATE> <ZIP>"}, kJohn, {"Springfield, IL 62701     "}},
      {"no state", {"<CITY>, <STATE> <ZIP>"}, kKobenhavn, {"Kobenhavn, 1165      "}},
      {"a state of blanks", {"<CITY>, <STATE> <ZIP>"}, kBlankState, {"Kobenhavn, 1165      "}},
      {"no state and no ZIP code", {"<CITY>, <STATE> <ZIP>"}, kCher, {"Malibu, ca"}},
      {"an emptied line goes, the date stays", {"<NOTE2>", "<DATE>"}, kJohn, {kToday}},
      {"a postscript when there is a note", {"<IF NOTE1>P.S. <NOTE1><ENDIF>", "end"}, kJohn, {"P.S. Call me", "end"}},
      {"no postscript without a note", {"<IF NOTE1>P.S. <NOTE1><ENDIF>", "end"}, kBerlin, {"end"}},
      {"a greeting with a first name", {"Dear <IF FIRSTNAME><FIRSTNAME><ELSE>Friend<ENDIF>,"}, kJohn, {"Dear John,"}},
      {"a greeting without one", {"Dear <IF FIRSTNAME><FIRSTNAME><ELSE>Friend<ENDIF>,"}, kCher, {"Dear Friend,"}},
      {"a state that equals, in any case",
       {"<IF STATE=il>Our Springfield office is open on Saturdays.<ELSE>Write to us at the address above.<ENDIF>"},
       kJohn, {"Our Springfield office is open on Saturdays."}},
      {"a state that does not",
       {"<IF STATE=IL>Our Springfield office is open on Saturdays.<ELSE>Write to us at the address above.<ENDIF>"},
       kCher, {"Write to us at the address above."}},
      {"accented letters in any case", {"<IF CITY=QU\x90" "BEC>Bonjour<ELSE>Hello<ENDIF>, <FIRSTNAME>\x82t\x82"},
       {.name = "Roy \x90lise", .city = "Qu\x82" "bec"}, {"Bonjour, \x90lise \x82t\x82"}},
      {"not equal", {"<IF STATE!=IL>Out of state.<ENDIF>", "x"}, kKobenhavn, {"Out of state.", "x"}},
      {"a condition over several lines, its paragraph break kept",
       {"a", "<IF NOTE1>", "P.S. <NOTE1>", "", "More.", "<ENDIF>", "b"}, kJohn, {"a", "P.S. Call me", "", "More.", "b"}},
      {"a false condition over several lines", {"a", "<IF NOTE1>", "P.S. <NOTE1>", "", "<ENDIF>", "b"}, kBerlin,
       {"a", "b"}},
      {"a condition without its end prints as it stands", {"<IF NOTE1>P.S. <NOTE1>", "end"}, kBerlin,
       {"<IF NOTE1>P.S.", "end"}},
      {"a value holding a condition is text", {"<IF NOTE1>Note: <NOTE1><ENDIF>"},
       {.name = "Doe Jane", .note1 = "<IF NAME>x<ELSE>"}, {"Note: <IF NAME>x<ELSE>"}},
  };
  return cases;
}

// The printer's bytes as `merge --text` writes them: UTF-8, LF line ends.
std::string AsText(const std::string& cp437) {
  // The conversion leaves CR and LF as they are, so the line ends can be changed afterwards.
  const std::string printed = Cp437ToUtf8(cp437);
  std::string text;
  // A CR is dropped only when an LF follows, so "Dear" with CR LF keeps just the LF and a lone CR
  // survives. The length check comes first so that a CR at the very end does not look past the
  // text.
  for (std::size_t i = 0; i < printed.size(); ++i)
    if (!(printed[i] == '\r' && i + 1 < printed.size() && printed[i + 1] == '\n')) text += printed[i];
  return text;
}

}  // namespace

// The expected lines written by hand are the common measure. The model is compared with them
// first, then the print run, the text output and the preview.
TEST(LetterText, EachCaseReadsTheSameInTheModelThePrintRunMergeTextAndThePreview) {
  // The case is copied because its date line is replaced below, while the shared table is
  // constant.
  for (Case c : Cases()) {
    SCOPED_TRACE(c.what);
    // A new session per case gives each one its own files, clock and screen.
    Session s;
    // The date is read from the session's clock, so the expected line agrees with what the print
    // run prints for <DATE>.
    const std::string date = DateText(s.pc().localTime());
    for (std::string& line : c.printed)
      if (line == kToday) line = date;
    std::string file;
    for (const std::string& line : c.letter) file += line + "\r\n";
    // The lines end in CR LF and the file in the byte 1A, the form of a DOS text file.
    s.writeFile("1.frm", file + "\x1A");
    s.writeFile("letter.idx", Padded("Letter", 50) + Padded("1.frm", 12));
    s.writeFile("recip.dat", Bytes(c.to));
    s.writeFile("recip.idx", Padded(c.to.name, 30));
    // Turns the bare lines into the full output with the page's padding. The printed file and the
    // text output are compared with it, the model and the preview with the bare lines.
    const std::string expected = PrintedPages(c.printed);

    // Values are filled in before the lines are wrapped again, as their length decides the breaks.
    // The sender is left empty because no letter here uses him.
    EXPECT_EQ(ModelRewrap(ModelSubstitute(c.letter, c.to, {}, date)), c.printed);

    AppState app;
    // The counts must match the one recipient and one letter just written.
    app.recipientCount = 1;
    app.letterCount = 1;
    ScreenContext ctx;
    Array<int16_t> tagged{1};
    {
      // The target holds only inside this block, so the printer setting is gone before the file is
      // read and the other outputs run.
      testing_support::PrinterTarget target("file:" + (s.dir() / "printed").string());
      ASSERT_TRUE(s.run([&] {
        InitScreenAndMouse(ctx);
        PrintTagged(app, ctx, tagged, 1);
      }));
    }
    EXPECT_EQ(s.readFile("printed"), expected);

    MergeOptions options;
    options.letter = "1";
    // The first four bytes of the name are enough to find the only recipient: "Smit" for "Smith
    // John". For the name with an accented letter they end just before it.
    options.recipients = {c.to.name.substr(0, 4)};
    options.text = true;
    std::ostringstream out, err;
    // The same date is passed in as for the expected lines; on failure the message shows what the
    // command wrote as its error.
    EXPECT_EQ(MergeCommand(options, date, out, err), 0) << err.str();
    EXPECT_EQ(out.str(), AsText(expected));

    // Filled by the step below while the preview is on the screen, and compared only after it has
    // closed.
    std::vector<std::string> shown;
    s.then([&] {
      // The letter's first line is on row 2 of the screen, so line k is on row k + 2.
      for (std::size_t k = 0; k < c.printed.size(); ++k) shown.push_back(s.rowText(2 + static_cast<int>(k)));
    });
    s.key(Esc);
    ASSERT_TRUE(app_script::RunsToTheEnd(s, [&] { PreviewLetter(app, ctx, tagged, 1); }));
    // If the step did not run, the list is empty, and the loop below would read past its end.
    ASSERT_EQ(shown.size(), c.printed.size());
    // A screen row is 80 columns wide, so the expected line is filled up with blanks to match.
    for (std::size_t k = 0; k < c.printed.size(); ++k) EXPECT_EQ(shown[k], Padded(c.printed[k], 80)) << "row " << k + 2;
  }
}
