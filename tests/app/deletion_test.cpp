// Deletion and compaction on disk: the record files, the renumbered letter
// files, and recovery after a kill at every step.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/screens/deletion.h"
#include "app/screens/letters.h"
#include "app/stores/deletion_files.h"
#include "platform/safe_file.h"
#include "tests/app/shell_script.h"
#include "tests/support/session.h"
#include "widgets/screen_defaults.h"

namespace {

using app_script::Padded;
using app_script::RunsToTheEnd;

using testing_support::Down;
using testing_support::Enter;
using testing_support::Esc;
using testing_support::F1;
using testing_support::Session;
using testing_support::Space;

using Snapshot = std::map<std::string, std::string>;

// Person number i: a name and blank fields.
std::string NumberedPerson(int i) { return app_script::PersonBytes({"Person" + std::to_string(i) + " Given"}); }
// Carries the same name as NumberedPerson(i), so entry i of the index belongs to record i of
// recip.dat. An entry is 30 bytes; two survivors therefore make the 60 bytes that the listings
// expect.
std::string NameBytes(int i) { return Padded("Person" + std::to_string(i) + " Given", 30); }
// One entry of letter.idx: 50 bytes of description and 12 of file name, 62 in all. Three letters
// give 186 bytes.
std::string LetterRecord(const std::string& description, const std::string& fileName) {
  return Padded(description, 50) + Padded(fileName, 12);
}
// The number in the text tells which letter a file held before it was renumbered: after a deletion
// 2.frm may hold "text of letter 4". For a one-digit number the text is 19 bytes, 16 characters
// and the three that end it.
std::string LetterText(int i) { return "text of letter " + std::to_string(i) + "\r\n\x1A"; }

// Both files list the recipients in the same order, 196 bytes a record and 30 a name. The count
// handed to CompactRecipientFiles has to match the one written here, except where a test shortens
// a file on purpose.
void WriteRecipients(const Session& s, int count) {
  std::string data, index;
  for (int i = 1; i <= count; ++i) data += NumberedPerson(i), index += NameBytes(i);
  s.writeFile("recip.dat", data);
  s.writeFile("recip.idx", index);
}

// Record i names i.frm, so the numbering starts without gaps. A test that needs a gap or an odd
// name writes letter.idx itself.
void WriteLetters(const Session& s, int count) {
  std::string index;
  for (int i = 1; i <= count; ++i) {
    index += LetterRecord("Letter " + std::to_string(i), std::to_string(i) + ".frm");
    s.writeFile(std::to_string(i) + ".frm", LetterText(i));
  }
  s.writeFile("letter.idx", index);
}

// The contents of every regular file below the session's directory, by relative path. Comparing
// two snapshots therefore also finds a scratch file left behind or a file that vanished, not just
// changed bytes. Directories do not appear, not even empty ones.
Snapshot Files(const Session& s) {
  Snapshot files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(s.dir()))
    if (entry.is_regular_file())
      files[std::filesystem::relative(entry.path(), s.dir()).string()] = s.readFile(
          std::filesystem::relative(entry.path(), s.dir()).string());
  return files;
}

// Names and sizes only, in the sorted order of the map, so a test can compare the whole listing
// with one string. Equal listings do not mean equal contents; tests that care read the files as
// well.
std::string Describe(const Snapshot& files) {
  std::string text;
  for (const auto& [name, bytes] : files) text += name + " (" + std::to_string(bytes.size()) + " bytes)\n";
  return text;
}

// Not derived from std::exception, so a handler for that type does not stop it on its way up to
// RunKilledAt.
struct KilledAt {
  int step;
};

// Runs `work` with a kill at step k; true when the kill happened.
bool RunKilledAt(int k, const std::function<void()>& work) {
  // The exception leaves `work` in the middle of step k, and whatever is on disk at that moment
  // stays for the recovery to find. If `work` has fewer than k steps nothing is thrown, and the
  // false result tells the loops below that they have covered every step.
  SetDeletionStepHook([k](int step) {
    if (step == k) throw KilledAt{step};
  });
  bool killed = false;
  try {
    work();
  } catch (const KilledAt&) {
    killed = true;
  }
  // Cleared after a kill and after a full run alike; otherwise the clean recovery that follows in
  // the same test would be stopped too.
  SetDeletionStepHook(nullptr);
  return killed;
}

}  // namespace

// Record 3 closes the gap and becomes record 2 in both files. The listing at the end also shows
// that no scratch file or journal stays behind.
TEST(DeletionRecipients, RemovesOneOfThreeAndMovesTheLastUp) {
  Session s;
  WriteRecipients(s, 3);
  int newCount = 0;
  EXPECT_TRUE(CompactRecipientFiles(3, {2}, newCount).empty());
  EXPECT_EQ(newCount, 2);
  EXPECT_EQ(s.readFile("recip.dat"), NumberedPerson(1) + NumberedPerson(3));
  EXPECT_EQ(s.readFile("recip.idx"), NameBytes(1) + NameBytes(3));
  EXPECT_EQ(Describe(Files(s)), "recip.dat (392 bytes)\nrecip.idx (60 bytes)\n");
}

// The numbers may come in any order. With no recipient left both files are removed rather than
// left empty, unlike letter.idx, which stays with 0 bytes.
TEST(DeletionRecipients, DeletingEveryRecipientLeavesNoRecordFiles) {
  Session s;
  WriteRecipients(s, 3);
  int newCount = 0;
  EXPECT_TRUE(CompactRecipientFiles(3, {3, 1, 2}, newCount).empty());
  EXPECT_EQ(newCount, 0);
  EXPECT_TRUE(Files(s).empty()) << Describe(Files(s));
}

// The index has 30 bytes where 90 are due. The number of records comes from the count passed in,
// so survivors 2 and 3 still get an entry each, filled with blanks: 2 x 30 = 60 spaces.
TEST(DeletionRecipients, AShortIndexIsPaddedNotTrusted) {
  Session s;
  WriteRecipients(s, 3);
  s.writeFile("recip.idx", NameBytes(1));  // two names missing
  int newCount = 0;
  EXPECT_TRUE(CompactRecipientFiles(3, {1}, newCount).empty());
  EXPECT_EQ(s.readFile("recip.dat"), NumberedPerson(2) + NumberedPerson(3));
  EXPECT_EQ(s.readFile("recip.idx"), std::string(60, ' '));
}

TEST(DeletionRecipients, AFullDiskChangesNothing) {
  Session s;
  WriteRecipients(s, 3);
  const Snapshot before = Files(s);
  // The failure hits the scratch file, before the old records are touched. That is why the problem
  // names temp.dat, the count stays 3 and the snapshot is the same, with no partial temp.dat in
  // it.
  platform::InjectWriteFailures(1, ENOSPC);
  int newCount = 0;
  std::vector<FileOutcome> problems = CompactRecipientFiles(3, {2}, newCount);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].file, "temp.dat");
  EXPECT_EQ(newCount, 3);
  EXPECT_EQ(Files(s), before);
}

// Letters 1, 4 and 5 survive and take the numbers 1, 2 and 3: the text of 4.frm moves to 2.frm and
// that of 5.frm to 3.frm. The index and the files have to agree, so both are checked, and the
// listing shows that 4.frm and 5.frm are gone.
TEST(DeletionLetters, RenumbersTheSurvivorsAfterDeletingTwoOfFive) {
  Session s;
  WriteLetters(s, 5);
  int newCount = 0;
  EXPECT_TRUE(CompactLetterFiles(5, {3, 2}, newCount).empty());
  EXPECT_EQ(newCount, 3);
  EXPECT_EQ(s.readFile("letter.idx"),
            LetterRecord("Letter 1", "1.frm") + LetterRecord("Letter 4", "2.frm") + LetterRecord("Letter 5", "3.frm"));
  EXPECT_EQ(s.readFile("1.frm"), LetterText(1));
  EXPECT_EQ(s.readFile("2.frm"), LetterText(4));
  EXPECT_EQ(s.readFile("3.frm"), LetterText(5));
  EXPECT_EQ(Describe(Files(s)), "1.frm (19 bytes)\n2.frm (19 bytes)\n3.frm (19 bytes)\nletter.idx (186 bytes)\n");
}

// A description of "XXXX" on an untagged letter must not count as a deletion mark; only the list
// of numbers decides. A tagged letter whose file is already missing is no problem either: its
// record goes and letter 3 still moves up to 2.frm.
TEST(DeletionLetters, KeepsUntaggedLettersWhateverTheirDescriptionAndDropsMissingFiles) {
  Session s;
  WriteLetters(s, 3);
  s.writeFile("letter.idx", LetterRecord("XXXX", "1.frm") + LetterRecord("Second", "2.frm") +
                                LetterRecord("Third", "3.frm"));
  std::filesystem::remove(s.dir() / "2.frm");  // removed outside the program
  int newCount = 0;
  EXPECT_TRUE(CompactLetterFiles(3, {2}, newCount).empty());
  EXPECT_EQ(newCount, 2);
  EXPECT_EQ(s.readFile("letter.idx"), LetterRecord("XXXX", "1.frm") + LetterRecord("Third", "2.frm"));
  EXPECT_EQ(s.readFile("2.frm"), LetterText(3));
}

// An empty list is a valid call that leaves the same bytes. Deleting all letters removes their
// files but keeps letter.idx, empty.
TEST(DeletionLetters, NothingTaggedRewritesTheSameIndexAndAllTaggedLeavesItEmpty) {
  Session s;
  WriteLetters(s, 2);
  const Snapshot before = Files(s);
  int newCount = 0;
  EXPECT_TRUE(CompactLetterFiles(2, {}, newCount).empty());
  EXPECT_EQ(newCount, 2);
  EXPECT_EQ(Files(s), before);
  EXPECT_TRUE(CompactLetterFiles(2, {1, 2}, newCount).empty());
  EXPECT_EQ(newCount, 0);
  EXPECT_EQ(Describe(Files(s)), "letter.idx (0 bytes)\n");
}

// Record 2 names 3.frm, so renumbering wants to call it 2.frm, a name already held by a file the
// index does not know. That file is not overwritten: the letter keeps 3.frm both on disk and in
// the index, and the outcome names the file in the way.
TEST(DeletionLetters, AFileInTheWayIsReportedAndKept) {
  Session s;
  s.writeFile("letter.idx", LetterRecord("One", "1.frm") + LetterRecord("Three", "3.frm"));
  s.writeFile("1.frm", LetterText(1));
  s.writeFile("3.frm", LetterText(3));
  s.writeFile("2.frm", "not a letter of the index");
  int newCount = 0;
  std::vector<FileOutcome> problems = CompactLetterFiles(2, {}, newCount);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].file, "2.frm");
  EXPECT_EQ(s.readFile("2.frm"), "not a letter of the index");
  EXPECT_EQ(s.readFile("3.frm"), LetterText(3));
  EXPECT_EQ(s.readFile("letter.idx"), LetterRecord("One", "1.frm") + LetterRecord("Three", "3.frm"));
}

// A name with a directory in it is taken out of the index when its record is tagged, but the file
// it points to is left alone and no problem is reported. The next letter still moves up, from
// 3.frm to 2.frm.
TEST(DeletionLetters, NamesThatAreNotPlainAreNeverTouched) {
  Session s;
  std::filesystem::create_directory(s.dir() / "sub");
  s.writeFile("sub/2.frm", "outside");
  s.writeFile("letter.idx", LetterRecord("One", "1.frm") + LetterRecord("Sub", "sub/2.frm") +
                                LetterRecord("Three", "3.frm"));
  s.writeFile("1.frm", LetterText(1));
  s.writeFile("3.frm", LetterText(3));
  int newCount = 0;
  EXPECT_TRUE(CompactLetterFiles(3, {2}, newCount).empty());
  EXPECT_EQ(s.readFile("sub/2.frm"), "outside");
  EXPECT_EQ(s.readFile("letter.idx"), LetterRecord("One", "1.frm") + LetterRecord("Three", "2.frm"));
  // Kept untagged, the name is still never renamed.
  std::filesystem::remove(s.dir() / "1.frm");
  s.writeFile("letter.idx", LetterRecord("Sub", "sub/2.frm"));
  EXPECT_TRUE(CompactLetterFiles(1, {}, newCount).empty());
  EXPECT_EQ(s.readFile("sub/2.frm"), "outside");
}

// The record files are still there, so the scratch files are not needed and their contents do not
// matter. The next tests but one show the opposite case, where a scratch file is the only copy.
TEST(DeletionRecovery, StartUpRemovesScratchFilesOfAnUncommittedDeletion) {
  Session s;
  WriteRecipients(s, 2);
  s.writeFile("temp.dat", "partial");
  s.writeFile("temp.idx", "partial");
  RecoverInterruptedDeletion();
  EXPECT_EQ(Describe(Files(s)), "recip.dat (392 bytes)\nrecip.idx (60 bytes)\n");
}

// What atomic writes killed before their rename leave: removed when they are
// ours (the name's pattern, a regular file). Recovery runs under the
// directory's exclusive lock, so no other writer exists there: a PID that a
// running process has taken since is a leftover too.
TEST(DeletionRecovery, StartUpRemovesOnlyOurOwnLeftoverTemporaries) {
  Session s;
  const std::string dead = std::to_string(::getpid());  // nothing of this process is being written at start-up
  const std::string noSuchProcess = "99999999999";
  const std::string running = "1";  // init
  struct Case {
    std::string name;
    bool removed;
  };
  const std::vector<Case> cases = {
      {".temp.jnl." + noSuchProcess + ".123456.tmp", true},
      {".recip.dat." + dead + ".1.tmp", true},
      {".user.dat." + noSuchProcess + ".77.tmp", true},
      {".12.frm." + dead + ".4294967295.tmp", true},
      {".recip.idx." + running + ".5.tmp", true},  // the dead writer's PID taken since
      {"recip.dat." + dead + ".1.tmp", false},      // not hidden
      {".recip.dat." + dead + ".tmp", false},       // one number only
      {".recip.dat." + dead + ".x1.tmp", false},
      {"..1.2.tmp", false},                       // no name
      {".recip.dat." + dead + ".1.tmp~", false},
  };
  for (const Case& c : cases) s.writeFile(c.name, "half written");
  // Names that fit the pattern exactly, but on a directory and a symbolic link: the name alone is
  // not enough for removal. The link's target does not exist here, so the check below looks at the
  // link itself.
  std::filesystem::create_directory(s.dir() / (".dir." + dead + ".1.tmp"));
  std::filesystem::create_symlink("recip.dat", s.dir() / (".link." + dead + ".1.tmp"));
  RecoverInterruptedDeletion();
  for (const Case& c : cases) EXPECT_EQ(s.fileExists(c.name), !c.removed) << c.name;
  EXPECT_TRUE(std::filesystem::is_directory(s.dir() / (".dir." + dead + ".1.tmp")));
  EXPECT_TRUE(std::filesystem::is_symlink(s.dir() / (".link." + dead + ".1.tmp")));
}

// A deletion without a journal stopped after removing the old record file:
// the scratch file is the only copy of the records and takes its place.
TEST(DeletionRecovery, AScratchFileWhoseRecordFileIsGoneTakesItsPlace) {
  {
    // With temp.dat beside it and no record files at all, temp.idx becomes recip.idx.
    Session s;
    std::string data = NumberedPerson(1) + NumberedPerson(3), index = NameBytes(1) + NameBytes(3);
    s.writeFile("temp.dat", data);
    s.writeFile("temp.idx", index);
    RecoverInterruptedDeletion();
    EXPECT_EQ(Describe(Files(s)), "recip.dat (392 bytes)\nrecip.idx (60 bytes)\n");
    EXPECT_EQ(s.readFile("recip.dat"), data);
    EXPECT_EQ(s.readFile("recip.idx"), index);
  }
  {
    // Without a temp.dat or a recip.dat, the same name temp.idx becomes letter.idx. Choosing the
    // wrong target would put letter records into the recipients' index.
    Session s;
    const std::string index = LetterRecord("Letter 1", "1.frm");
    s.writeFile("temp.idx", index);
    s.writeFile("1.frm", LetterText(1));
    RecoverInterruptedDeletion();
    EXPECT_EQ(Describe(Files(s)), "1.frm (19 bytes)\nletter.idx (62 bytes)\n");
    EXPECT_EQ(s.readFile("letter.idx"), index);
  }
  {
    Session s;  // recip.dat already renamed, recip.idx not yet: the index is rebuilt later
    s.writeFile("recip.dat", NumberedPerson(1));
    s.writeFile("temp.idx", NameBytes(1));
    RecoverInterruptedDeletion();
    EXPECT_EQ(Describe(Files(s)), "recip.dat (196 bytes)\n");
  }
}

// One session serves all the journals, so damage done by an earlier one would still show at a
// later one. A refused journal has to stay byte for byte as it was, and sub/x.frm must survive
// whichever entry names it.
TEST(DeletionRecovery, StartUpLeavesAJournalItCannotTrustAlone) {
  Session s;
  std::filesystem::create_directory(s.dir() / "sub");
  s.writeFile("sub/x.frm", "outside");
  // After the header and the "done" line an entry has a letter, a number and two names, each name
  // preceded by its length: "9:sub/x.frm" is nine characters and "0:" is an empty name. The cases
  // vary one thing at a time: the header, a name with a directory, a "done" value of 2 with a
  // single entry, and record numbers out of range.
  const std::vector<std::string> journals = {
      "something else",
      "PENWRIGHT DELETION\ndone 00000000\nD 1 9:sub/x.frm 0:\nend\n",  // replayed, the name skipped
      "PENWRIGHT DELETION\ndone 00000000\nN 1 9:sub/x.frm 5:1.frm\nend\n",
      "PENWRIGHT DELETION\ndone 00000000\nP 0 9:sub/x.frm 9:recip.dat\nend\n",
      "PENWRIGHT DELETION\ndone 00000000\nU 0 9:sub/x.frm 0:\nend\n",
      "PENWRIGHT DELETION\ndone 00000002\nU 0 9:recip.dat 0:\nend\n",
      "PENWRIGHT DELETION\ndone 00000000\nD 40000 0: 0:\nend\n",  // no such record number
      "PENWRIGHT DELETION\ndone 00000000\nD 99999999999 0: 0:\nend\n",
  };
  for (const std::string& journal : journals) {
    s.writeFile("temp.jnl", journal);
    RecoverInterruptedDeletion();
    EXPECT_EQ(s.readFile("sub/x.frm"), "outside") << journal;
    // The one journal with "D 1" is well formed and gets replayed, so it is exempt from the check
    // that the journal is unchanged. "D 40000" and "D 99999999999" do not contain that text and
    // are checked.
    if (journal.find("D 1") == std::string::npos) {
      EXPECT_EQ(s.readFile("temp.jnl"), journal) << journal;
    }
  }
  EXPECT_EQ(s.readFile("letter.idx").size(), 50u);  // only the replayed mark of record 1
}

// A kill at every step of a deletion, then at every step of the recovery
// that follows, then a clean recovery: the files are exactly the old ones or
// exactly the new ones.
namespace {

// `setUp` writes the starting files and `deletion` works on them in the session alive at that
// time. Both run again for every pair of steps, so they must give the same result each time, and
// the count in `deletion` must match what `setUp` wrote.
struct KillCase {
  const char* name;
  std::function<void(const Session&)> setUp;
  std::function<void()> deletion;
};

// GoogleTest finds this by argument lookup and prints the name for a failing parameter instead of
// the raw bytes of the struct.
void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

// The results and the new counts are ignored because only the files on disk are judged. A name
// becomes part of a test name, so it may hold only letters, digits and underscores.
const KillCase kKillCases[] = {
    {"recipient_2_of_3", [](const Session& s) { WriteRecipients(s, 3); },
     [] {
       int n = 0;
       CompactRecipientFiles(3, {2}, n);
     }},
    {"every_recipient", [](const Session& s) { WriteRecipients(s, 2); },
     [] {
       int n = 0;
       CompactRecipientFiles(2, {1, 2}, n);
     }},
    {"letters_2_and_3_of_5", [](const Session& s) { WriteLetters(s, 5); },
     [] {
       int n = 0;
       CompactLetterFiles(5, {2, 3}, n);
     }},
    {"letters_1_and_4_of_4", [](const Session& s) { WriteLetters(s, 4); },
     [] {
       int n = 0;
       CompactLetterFiles(4, {4, 1}, n);
     }},
};

}  // namespace

// Holds no session of its own: the test needs a fresh directory for every pair of steps.
class DeletionKill : public ::testing::TestWithParam<KillCase> {};

TEST_P(DeletionKill, EveryStepRecoversToTheOldOrTheNewFiles) {
  const KillCase& c = GetParam();
  // The two permitted results come from one run without a kill, so the test needs no list of
  // expected files.
  Snapshot before, after;
  {
    Session s;
    c.setUp(s);
    before = Files(s);
    c.deletion();
    after = Files(s);
  }
  // k is the step at which the deletion dies and j the step at which the first recovery dies. The
  // inner loop ends when a recovery gets through before step j, the outer one when the deletion
  // gets through before step k.
  for (int k = 1;; ++k) {
    bool killed = false;
    for (int j = 1;; ++j) {
      Session s;
      c.setUp(s);
      killed = RunKilledAt(k, c.deletion);
      if (!killed) break;
      const bool recoveryKilled = RunKilledAt(j, RecoverInterruptedDeletion);
      // Runs even when the recovery before it finished, so a second recovery over files already
      // put right is covered as well.
      RecoverInterruptedDeletion();
      const Snapshot now = Files(s);
      EXPECT_TRUE(now == before || now == after)
          << c.name << ", killed at step " << k << " and in recovery at step " << j << ":\n" << Describe(now);
      if (!recoveryKilled) break;
    }
    if (!killed) {
      // Guards against a test that checks nothing: if the hook were never called, the loop would
      // end at k = 1 without a single kill. Passing needs k to reach at least 4, that is, kills at
      // steps 1, 2 and 3.
      EXPECT_GT(k, 3) << c.name;
      break;
    }
  }
}

// The suffix is the case's name instead of its index, as in
// Cases/DeletionKill.EveryStepRecoversToTheOldOrTheNewFiles/recipient_2_of_3.
INSTANTIATE_TEST_SUITE_P(Cases, DeletionKill, ::testing::ValuesIn(kKillCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The flows from the menus: the tags, Enter and a Y to the question delete.
namespace {

struct Desk {
  AppState app;
  ScreenContext ctx;
};

// The tests create their Session before calling this. The record counts are left for the test to
// set, and they must match the files it writes.
Desk StartedDesk() {
  Desk d;
  InitScreenAndMouse(d.ctx);
  d.ctx.EditAttr = d.ctx.FrameAttr;
  SetField(d.app.sender.name, "Brown Anne");
  return d;
}

}  // namespace

TEST(DeletionFlows, TaggedLettersGoAndTheNextLetterTakesTheNextNumber) {
  Session s;
  Desk d = StartedDesk();
  WriteLetters(s, 5);
  d.app.letterCount = 5;
  s.key(Down).key(Space).key(Down).key(Space).key(Enter).type("y");  // Letter 2 and Letter 3
  // Queued now but read by AddLetter: the deletion takes the keys up to the "y", and the rest
  // remain for the next screen. If the deletion took one key more or less, both screens would go
  // wrong.
  s.type("Newest").key(Enter).key(F1);
  ASSERT_TRUE(RunsToTheEnd(s, [&] {
    DeleteLetters(d.app, d.ctx);
    EXPECT_EQ(d.app.letterCount, 3);
    AddLetter(d.app, d.ctx);
  }));
  EXPECT_EQ(d.app.letterCount, 4);
  EXPECT_EQ(s.readFile("letter.idx"), LetterRecord("Letter 1", "1.frm") + LetterRecord("Letter 4", "2.frm") +
                                          LetterRecord("Letter 5", "3.frm") + LetterRecord("Newest", "4.frm"));
  EXPECT_EQ(s.readFile("3.frm"), LetterText(5));
  EXPECT_TRUE(s.fileExists("4.frm"));
  // Letter 5 moved to 3.frm and the new letter took 4, so nothing may be left under the old last
  // number.
  EXPECT_FALSE(s.fileExists("5.frm"));
}

TEST(DeletionFlows, RecipientsTaggedInNameOrderAreDeletedAndEscChangesNothing) {
  Session s;
  Desk d = StartedDesk();
  WriteRecipients(s, 3);
  d.app.recipientCount = 3;
  const Snapshot before = Files(s);
  // Each of these three lines feeds one call of DeleteRecipients. The tag set before Esc must not
  // live on: if it did, the third call would delete Person1 along with Person2.
  s.key(Space).key(Esc);                // cancelled
  s.key(Enter);                         // nothing tagged
  s.key(Down).key(Space).key(Enter).type("Y");  // Person2
  ASSERT_TRUE(RunsToTheEnd(s, [&] {
    DeleteRecipients(d.app, d.ctx);
    EXPECT_EQ(Files(s), before);
    DeleteRecipients(d.app, d.ctx);
    EXPECT_EQ(Files(s), before);
    DeleteRecipients(d.app, d.ctx);
  }));
  EXPECT_EQ(d.app.recipientCount, 2);
  EXPECT_EQ(s.readFile("recip.dat"), NumberedPerson(1) + NumberedPerson(3));
}

// The tags and Enter confirm a deletion: a click outside the list (which
// ends it, as in every menu) leaves it like ESC.
TEST(DeletionFlows, AClickOutsideTheListDeletesNothing) {
  Session s;
  Desk d = StartedDesk();
  d.ctx.ExitOnOutside = -1;  // as the menus leave it
  WriteRecipients(s, 3);
  WriteLetters(s, 2);
  d.app.recipientCount = 3;
  d.app.letterCount = 2;
  const Snapshot before = Files(s);
  s.key(Space).mouseDown(12, 10);
  // The release belongs to the first press, which has already ended the recipients' list. It has
  // to come before the second press, which then ends the letters' list. No Y is queued, so no
  // question is expected.
  s.mouseUp().key(Space).mouseDown(12, 10);
  ASSERT_TRUE(RunsToTheEnd(s, [&] {
    DeleteRecipients(d.app, d.ctx);
    DeleteLetters(d.app, d.ctx);
  }));
  EXPECT_EQ(Files(s), before);
  EXPECT_EQ(d.app.recipientCount, 3);
  EXPECT_EQ(d.app.letterCount, 2);
}

TEST(DeletionFlows, NothingIsDrawnWithoutRecords) {
  Session s;
  Desk d = StartedDesk();
  const std::string row = s.rowText(12);
  // Both counts are zero and no key is queued, so each call has to return by itself without
  // waiting for input.
  ASSERT_TRUE(RunsToTheEnd(s, [&] {
    DeleteRecipients(d.app, d.ctx);
    DeleteLetters(d.app, d.ctx);
  }));
  EXPECT_EQ(s.rowText(12), row);
}

// The question names what goes: the one name or description, or the count.
// Anything but Y goes back to the list with the tags as they were, and no
// byte of any file has changed.
TEST(DeletionFlows, TheQuestionIsAnsweredYBeforeAnythingIsDeleted) {
  using testing_support::ScreenShows;
  // `tag` and `refuse` only queue input; `question` is the text expected both times, and `gone` is
  // how many of the three records the final Y removes.
  struct Case {
    const char* what;
    std::function<void(Session&)> tag;
    std::function<void(Session&)> refuse;
    const char* question;
    bool letters;
    int gone;
  };
  const std::vector<Case> cases = {
      {.what = "all recipients, N", .tag = [](Session& s) { s.type("+"); },
       .refuse = [](Session& s) { s.type("n"); }, .question = "Delete 3 recipients? Y/N", .letters = false, .gone = 3},
      {.what = "one recipient, Enter", .tag = [](Session& s) { s.key(Down).key(Space); },
       .refuse = [](Session& s) { s.key(Enter); }, .question = "Delete Person2 Given? Y/N", .letters = false, .gone = 1},
      {.what = "two letters, ESC", .tag = [](Session& s) { s.key(Space).key(Down).key(Space); },
       .refuse = [](Session& s) { s.key(Esc); }, .question = "Delete 2 letters? Y/N", .letters = true, .gone = 2},
      {.what = "one letter, a click", .tag = [](Session& s) { s.key(Down).key(Space); },
       .refuse = [](Session& s) { s.click(12, 40); }, .question = "Delete Letter 2? Y/N", .letters = true, .gone = 1},
  };
  for (const Case& c : cases) {
    Session s;
    Desk d = StartedDesk();
    WriteRecipients(s, 3);
    WriteLetters(s, 3);
    d.app.recipientCount = 3;
    d.app.letterCount = 3;
    const Snapshot before = Files(s);
    // Filled in by the `then` steps while the screen is running and checked after it has ended.
    // The lambdas refer to these locals, so the script has to run before the loop body ends.
    bool asked = false, unchanged = false, askedAgain = false;
    c.tag(s);
    s.key(Enter).then([&] { asked = ScreenShows(s, c.question); });
    c.refuse(s);
    s.then([&] { unchanged = Files(s) == before; });
    // The same question a second time shows that the refusal kept the tags: with two letters
    // tagged it must again say 2, not name a single letter.
    s.key(Enter).then([&] { askedAgain = ScreenShows(s, c.question); });  // the same tags
    s.type("Y");
    ASSERT_TRUE(RunsToTheEnd(s, [&] {
      if (c.letters)
        DeleteLetters(d.app, d.ctx);
      else
        DeleteRecipients(d.app, d.ctx);
    })) << c.what;
    EXPECT_TRUE(asked) << c.what;
    EXPECT_TRUE(unchanged) << c.what;
    EXPECT_TRUE(askedAgain) << c.what;
    EXPECT_EQ(c.letters ? d.app.letterCount : d.app.recipientCount, 3 - c.gone) << c.what;
  }
}
