// Whole-program sessions: a day's work from the main menu (a letter typed in
// the editor, a print run, deletions, quit), and a start-up that finishes a
// deletion killed half-way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/merge/merge.h"
#include "app/screens/penwright.h"
#include "app/stores/deletion_files.h"
#include "tests/app/shell_script.h"
#include "tests/support/environment.h"
#include "tests/support/session.h"

namespace {

using app_script::Padded;

using testing_support::CtrlEnd;
using testing_support::Down;
using testing_support::End;
using testing_support::Enter;
using testing_support::Esc;
using testing_support::F1;
using testing_support::Ins;
using testing_support::PrinterTarget;
using testing_support::Session;
using testing_support::Space;

// A person of 12 Oak Street, Springfield.
std::string SpringfieldPerson(const std::string& name, const std::string& zip, const std::string& note2) {
  return app_script::PersonBytes({name, "12 Oak Street", "Springfield", "IL", zip, "555-0100", "", note2});
}

struct KilledAt {};

}  // namespace

TEST(PrintDay, ALetterTypedInTheEditorIsPrintedForTaggedRecipientsThenDeleted) {
  Session s;
  s.writeFile("user.dat", SpringfieldPerson("Brown Anne", "01970", "sender's second"));
  s.writeFile("recip.dat", SpringfieldPerson("Smith John", "62701", "") +
                               SpringfieldPerson("Adams Mary", "12345", "VIP") + SpringfieldPerson("Cole Ed", "99999", ""));
  s.writeFile("recip.idx", Padded("Smith John", 30) + Padded("Adams Mary", 30) + Padded("Cole Ed", 30));
  PrinterTarget target("file:" + (s.dir() / "printed").string());
  // Hot letters move the highlight, Enter chooses. Letters, Add Letter: a description, then the body typed below the letterhead.
  s.type("L").key(Enter).type("A").key(Enter).type("Spring offer").key(Enter);
  s.key(Ins).key(CtrlEnd).key(End).key(Enter);
  s.type("Dear <FIRSTNAME>,").key(Enter).type("<NOTE2>").key(Enter).type("<MYNOTE2>").key(F1);
  s.key(Esc);
  // Process, Print Letters: tag Adams and Smith (first and third by name), pick the letter.
  s.type("P").key(Enter).type("P").key(Enter).key(Space).key(Down).key(Down).key(Space).key(Enter).key(Enter);
  // Letters, Delete Letter: tag the only letter.
  s.type("L").key(Enter).type("D").key(Enter).key(Space).key(Enter).type("y").key(Esc);
  s.type("Q").key(Enter);
  ASSERT_TRUE(s.run([] { RunPenwright(); }));
  EXPECT_TRUE(s.script().exhausted());

  const std::string date = DateText(s.pc().localTime());
  const std::vector<std::string> head = {Padded("Anne Brown ", 30), Padded("12 Oak Street", 30),
                                         "Springfield, IL 01970", Padded("555-0100", 18), " ", date, " "};
  std::vector<std::string> mary = head, john = head;
  mary.insert(mary.end(), {"Dear Mary,", "VIP", "sender's second", ""});
  john.insert(john.end(), {"Dear John,", "sender's second", ""});
  EXPECT_EQ(s.readFile("printed"), PrintedPages(mary) + PrintedPages(john));
  EXPECT_EQ(s.readFile("letter.idx"), "");
  EXPECT_FALSE(s.fileExists("1.frm"));
  EXPECT_EQ(s.readFile("recip.idx").size(), 90u);
}

TEST(PrintDay, StartUpFinishesALetterDeletionKilledHalfWay) {
  Session s;
  s.writeFile("user.dat", SpringfieldPerson("Brown Anne", "01970", ""));
  std::string index;
  for (int i = 1; i <= 4; ++i) {
    index += Padded("Letter " + std::to_string(i), 50) + Padded(std::to_string(i) + ".frm", 12);
    s.writeFile(std::to_string(i) + ".frm", "letter " + std::to_string(i) + "\r\n\x1A");
  }
  s.writeFile("letter.idx", index);
  // Killed after the first rename of the renumbering.
  bool killedHalfWay = false;
  SetDeletionStepHook([&](int step) {
    if (step == 9) {
      killedHalfWay = s.fileExists("temp.jnl") && !s.fileExists("3.frm");
      throw KilledAt{};
    }
  });
  int newCount = 0;
  EXPECT_THROW(CompactLetterFiles(4, {1, 3}, newCount), KilledAt);
  SetDeletionStepHook(nullptr);
  EXPECT_TRUE(killedHalfWay);
  s.type("Q").key(Enter);
  ASSERT_TRUE(s.run([] { RunPenwright(); }));
  EXPECT_EQ(s.readFile("letter.idx"),
            Padded("Letter 2", 50) + Padded("1.frm", 12) + Padded("Letter 4", 50) + Padded("2.frm", 12));
  EXPECT_EQ(s.readFile("1.frm"), "letter 2\r\n\x1A");
  EXPECT_EQ(s.readFile("2.frm"), "letter 4\r\n\x1A");
  for (const char* gone : {"3.frm", "4.frm", "temp.idx", "temp.jnl"}) EXPECT_FALSE(s.fileExists(gone)) << gone;
}
