// A form whose save fails (a read-only directory or file) is open again with
// what was typed after the error box, and saves once the cause is mended.
// Root writes whatever the bits say, so the sessions run as an ordinary user
// and only hand back what they saw; the checks are made here.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "app/screens/penwright.h"
#include "tests/app/shell_script.h"
#include "tests/support/unprivileged.h"

namespace {

using namespace app_script;
using testing_support::Enter;
using testing_support::Esc;
using testing_support::F1;
using testing_support::RunAsUnprivilegedUser;
using testing_support::Session;
using testing_support::UnprivilegedRun;

std::string LetterRecord(const std::string& description, const std::string& fileName) {
  return Padded(description, 50) + Padded(fileName, 12);
}

struct Case {
  const char* form;
  bool withRecipient;              // one recipient stored before
  const char* locked;              // made read-only just before F1: "." is the directory
  std::function<void(Session&)> open;  // from the main menu to the form, with the value typed
  const char* shownValue;          // what the form shows again
  int row, col;                    // in the field that starts here
  std::function<void(Session&)> leave;  // after the second F1, back to the main menu
  const char* file;                // the file that holds the value once saved
  std::string saved;               // a piece of it
};

TEST(FormSave, AFailedSaveKeepsTheFormOpenWithItsValuesAndTheNextF1Saves) {
  const std::vector<Case> cases = {
      {.form = "add recipient", .withRecipient = false, .locked = ".",
       .open = [](Session& s) { Choose(s, 'r').key(Enter).type("Smith John"); },
       .shownValue = "Smith John", .row = 9, .col = 36,
       .leave = [](Session& s) { s.type("m").key(Enter); },
       .file = "recip.idx", .saved = Padded("Smith John", 30)},
      {.form = "edit recipient", .withRecipient = true, .locked = "recip.dat",
       .open = [](Session& s) { Choose(s, 'r').type("e").key(Enter).key(Enter).type("Brown"); },
       .shownValue = "Brown", .row = 9, .col = 36,
       .leave = [](Session& s) { s.type("m").key(Enter); },
       .file = "recip.dat", .saved = "Brown"},
      {.form = "personal data", .withRecipient = false, .locked = ".",
       .open = [](Session& s) { Choose(s, 'u').type("Other"); },
       .shownValue = "Other", .row = 9, .col = 36,
       .leave = [](Session&) {},
       .file = "user.dat", .saved = "Other"},
      {.form = "letter description", .withRecipient = false, .locked = "letter.idx",
       .open = [](Session& s) {
         Choose(s, 'l').type("e").key(Enter).key(Enter);                  // the only letter
         s.key(testing_support::End).type(" revised").key(Enter);  // the editor opens; its F1 saves
       },
       .shownValue = "Spring news revised", .row = 12, .col = 21,
       .leave = [](Session& s) { s.type("m").key(Enter); },
       .file = "letter.idx", .saved = "Spring news revised"},
  };
  std::string notPossible;
  for (const Case& c : cases) {
    Session s;
    StoreSender(s);
    if (c.withRecipient) StoreRecipients(s, {"Smith John"});
    s.writeFile("letter.idx", LetterRecord("Spring news", "1.frm"));
    s.writeFile("1.frm", "Dear all,\r\n\x1A");
    const std::string before = s.readFile(c.file);
    const auto work = [&] {
      std::string box, shownAgain, savedWhileLocked;
      c.open(s);
      s.then([&] { ::chmod(c.locked, std::string(c.locked) == "." ? 0555 : 0444); });
      s.key(F1).then([&] { box = s.text(11, 15, 40); }).key(Enter);
      s.then([&] {
        shownAgain = s.text(c.row, c.col, 50);
        savedWhileLocked = s.readFile(c.file);
        ::chmod(c.locked, std::string(c.locked) == "." ? 0755 : 0644);
      });
      s.key(F1);
      c.leave(s);
      Quit(s);
      const ::testing::AssertionResult ended = RunsToTheEnd(s, [] { RunPenwright(); });
      return std::vector<std::string>{box, shownAgain, savedWhileLocked, ended ? "ran to the end" : ended.message()};
    };
    const UnprivilegedRun run = RunAsUnprivilegedUser(work);
    if (!run.notPossible.empty()) {
      notPossible = run.notPossible;
      continue;
    }
    ASSERT_EQ(run.failed, "") << c.form;
    ASSERT_EQ(run.values.size(), 4u) << c.form;
    EXPECT_EQ(run.values[0].rfind("File error: ", 0), 0u) << c.form << ": " << run.values[0];
    EXPECT_NE(run.values[1].find(c.shownValue), std::string::npos) << c.form << ": " << run.values[1];
    EXPECT_EQ(run.values[2], before) << c.form << ": changed while it could not be written";
    EXPECT_EQ(run.values[3], "ran to the end") << c.form;
    EXPECT_NE(s.readFile(c.file).find(c.saved), std::string::npos) << c.form;
  }
  if (!notPossible.empty()) GTEST_SKIP() << notPossible;
}

}  // namespace
