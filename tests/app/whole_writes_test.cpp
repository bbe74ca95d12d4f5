// The subcommands' writes are whole or not at all: an import killed at any
// file call, or cut short by a full disk, leaves the old files or all the
// new records; a deletion left half done by a kill is finished (or the
// command refused) before merge, print and export read; a scratch file cut
// since its journal was written is never installed; a full disk on file:
// stops the print run at the letter it cut, and exactly the letters written
// are reported printed.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/commands/command_line.h"
#include "app/screens/letters.h"
#include "app/screens/merge_print.h"
#include "app/screens/preview.h"
#include "app/stores/deletion_files.h"
#include "app/stores/deletion_journal.h"
#include "app/stores/recipient_store.h"
#include "app/stores/record_files.h"
#include "app/stores/recovery.h"
#include "platform/safe_file.h"
#include "tests/app/shell_script.h"
#include "tests/support/command_run.h"
#include "tests/support/environment.h"
#include "tests/support/session.h"
#include "widgets/screen_defaults.h"

namespace {

namespace fs = std::filesystem;
using app_script::Padded;
using app_script::PersonBytes;
using app_script::StoreRecipients;
using app_script::StoreSender;
using testing_support::Session;
using Env = testing_support::ScopedEnv;

using Outcome = testing_support::CommandOutcome;

Outcome Penwright(std::vector<std::string> args) {
  return testing_support::RunPenwright(std::move(args));
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string Csv(int rows) {
  std::string csv = "Last name,First name,Street,City,State,ZIP,Phone,Note 1,Note 2\r\n";
  for (int i = 1; i <= rows; ++i) csv += "Row" + std::to_string(i) + ",Given,Street " + std::to_string(i) + ",City,ST,1,2,,\r\n";
  return csv;
}

struct Records {
  std::string dat, idx;
  bool operator==(const Records&) const = default;
};
Records RecordsOf(const Session& s) { return {s.readFile("recip.dat"), s.readFile("recip.idx")}; }

struct Killed {};

void OldDirectory(Session& s) {
  StoreSender(s);
  StoreRecipients(s, {"Old One", "Old Two"});
  s.writeFile("a.csv", Csv(30));
}

// A kill at every file call of an import, then the next start (or the next
// subcommand): the old records or all 30 new ones, never a part.
TEST(ImportWhole, AKillAtEveryFileCallRestartsToTheOldOrTheNewRecords) {
  Records before, after;
  {
    Session s;
    OldDirectory(s);
    before = RecordsOf(s);
    ASSERT_EQ(Penwright({"import", "a.csv"}).status, 0);
    after = RecordsOf(s);
    ASSERT_EQ(after.dat.size(), before.dat.size() + 30u * 196);
  }
  int kills = 0, toOld = 0, toNew = 0;
  for (int k = 1;; ++k) {
    Session s;
    OldDirectory(s);
    int calls = 0;
    platform::SetFileFaultHook([&](platform::FileOp, const std::string&) -> int {
      if (++calls == k) throw Killed{};
      return 0;
    });
    bool killed = false;
    try {
      Penwright({"import", "a.csv"});
    } catch (const Killed&) {
      killed = true;
    }
    platform::SetFileFaultHook({});
    if (!killed) break;
    ++kills;
    // Every other kill is followed by a subcommand that reads, the others by
    // the program's start.
    const bool noted = s.fileExists("recip.add");
    if (k % 3 == 0) {
      const Outcome o = Penwright({"export"});
      EXPECT_EQ(o.status, 0) << o.err;
    } else if (k % 3 == 1) {
      RecoverAtStartUp();
    } else {
      const Outcome o = Penwright({"check", "--repair"});
      EXPECT_EQ(Has(o.out, "repaired: the records of the interrupted import were taken back"), noted) << o.out;
    }
    const Records now = RecordsOf(s);
    EXPECT_TRUE(now == before || now == after) << "kill at call " << k << ": recip.dat " << now.dat.size()
                                               << " bytes, recip.idx " << now.idx.size();
    toOld += now == before;
    toNew += now == after;
    EXPECT_FALSE(s.fileExists("recip.add")) << k;
  }
  RecordProperty("kill_points", kills);
  RecordProperty("restarted_to_old", toOld);
  RecordProperty("restarted_to_new", toNew);
  EXPECT_GT(kills, 5);
  EXPECT_GT(toOld, 0);
  EXPECT_GT(toNew, 0);
}

// A file size limit cuts the one large append short at several points: the
// import says so, and the files are as they were.
TEST(ImportWhole, AShortWriteLeavesTheOldRecords) {
  for (rlim_t room : {rlim_t{200}, rlim_t{196 * 2 + 1}, rlim_t{196 * 17 + 5}, rlim_t{196 * 29 + 100}}) {
    Session s;
    OldDirectory(s);
    const Records before = RecordsOf(s);
    rlimit kept{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &kept), 0);
    rlimit limited = kept;
    limited.rlim_cur = before.dat.size() + room;
    auto* keptHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const Outcome o = Penwright({"import", "a.csv"});
    ::setrlimit(RLIMIT_FSIZE, &kept);
    std::signal(SIGXFSZ, keptHandler);
    EXPECT_EQ(o.status, 2) << room;
    EXPECT_TRUE(Has(o.err, "recip.dat: File too large; nothing was imported")) << o.err;
    EXPECT_TRUE(RecordsOf(s) == before) << room;
    EXPECT_FALSE(s.fileExists("recip.add"));
  }
}

// A note of the import that does not hold (a file shorter than noted, or
// not our note) cuts nothing; check names it.
TEST(ImportWhole, ANoteThatDoesNotHoldCutsNothing) {
  for (const std::string& note : {std::string("PENWRIGHT IMPORT\n9999 9999\n"), std::string("garbage\n"),
                                 std::string("PENWRIGHT IMPORT\n196 x\n")}) {
    Session s;
    OldDirectory(s);
    s.writeFile("recip.add", note);
    const Records before = RecordsOf(s);
    RecoverAtStartUp();
    EXPECT_TRUE(RecordsOf(s) == before);
    EXPECT_TRUE(Has(Penwright({"check"}).out, "recip.add: an import was not finished"));
    const Outcome o = Penwright({"export"});
    EXPECT_NE(o.status, 0);
    EXPECT_TRUE(Has(o.err, "nothing was exported")) << o.err;
    for (std::vector<std::string> args : {std::vector<std::string>{"import", "-n", "a.csv"}, {"import", "a.csv"}}) {
      const Outcome import = Penwright(args);
      EXPECT_EQ(import.status, 1) << args.size();
      EXPECT_TRUE(Has(import.err, "recip.add: an import was not finished")) << import.err;
    }
    EXPECT_TRUE(RecordsOf(s) == before);
  }
}

std::string Person(const std::string& name) { return Padded(name, 196); }

// A recipient deletion killed between its two renames: recip.dat already
// holds Adams and Clark, recip.idx still Adams, Baker and Clark.
void HalfDeleted(Session& s) {
  StoreSender(s);
  s.writeFile("recip.dat", Person("Adams Amy") + Person("Clark Cy"));
  s.writeFile("recip.idx", Padded("Adams Amy", 30) + Padded("Baker Bo", 30) + Padded("Clark Cy", 30));
  s.writeFile("temp.idx", Padded("Adams Amy", 30) + Padded("Clark Cy", 30));
  std::string journal = EncodeJournal({{OpKind::PutInPlace, 2 * 196, kScratchDataFile, kRecipientFile},
                                       {OpKind::PutInPlace, 2 * 30, kScratchIndexFile, kRecipientIndexFile}});
  journal.replace(static_cast<std::size_t>(DoneCountOffset()), DoneCountText(1).size(), DoneCountText(1));
  s.writeFile("temp.jnl", journal);
  s.writeFile("letter.idx", Padded("Letter One", 50) + Padded("1.frm", 12));
  s.writeFile("1.frm", "Dear <NAME>,\r\n\x1A");
}

TEST(PendingDeletionCommands, MergePrintAndExportGiveWhatTheFinishedDeletionGives) {
  std::string repairedCsv;
  {
    Session s;
    HalfDeleted(s);
    ASSERT_EQ(Penwright({"check", "--repair"}).status, 0);
    repairedCsv = Penwright({"export"}).out;
    ASSERT_TRUE(Has(repairedCsv, "Clark,Cy"));
    ASSERT_FALSE(Has(repairedCsv, "Baker"));
  }
  {
    Session s;
    HalfDeleted(s);
    EXPECT_EQ(Penwright({"export"}).out, repairedCsv);
    EXPECT_FALSE(s.fileExists("temp.jnl"));
  }
  for (const char* command : {"merge", "print"}) {
    Session s;
    HalfDeleted(s);
    const Env printer("PENWRIGHT_PRINTER", ("file:" + (s.dir() / "printed").string()).c_str());
    const Outcome baker = Penwright({command, "1", "-r", "Baker"});
    EXPECT_EQ(baker.status, 1) << command;
    EXPECT_TRUE(Has(baker.err, "recipient Baker: nothing matches")) << baker.err;
    EXPECT_FALSE(Has(baker.out, "Clark")) << baker.out;
    EXPECT_EQ(s.readFile("printed"), "");
    EXPECT_FALSE(s.fileExists("temp.jnl"));
  }
}

// What the journal expects of a scratch file is checked before it is put
// in place: one cut since is never installed, and the deletion waits.
TEST(PendingDeletionCommands, ACutScratchFileIsNeverInstalled) {
  Session s;
  HalfDeleted(s);
  // The journal with nothing done yet, and temp.dat cut.
  s.writeFile("recip.dat", Person("Adams Amy") + Person("Baker Bo") + Person("Clark Cy"));
  s.writeFile("temp.dat", Person("Adams Amy") + Person("Clark Cy").substr(0, 100));
  s.writeFile("temp.jnl", EncodeJournal({{OpKind::PutInPlace, 2 * 196, kScratchDataFile, kRecipientFile},
                                         {OpKind::PutInPlace, 2 * 30, kScratchIndexFile, kRecipientIndexFile}}));
  const std::string dat = s.readFile("recip.dat");
  RecoverAtStartUp();
  EXPECT_EQ(s.readFile("recip.dat"), dat);
  EXPECT_TRUE(s.fileExists("temp.jnl"));
  std::string reason;
  EXPECT_FALSE(FinishPendingDeletion(reason));
  EXPECT_TRUE(Has(reason, "not the length its journal expects")) << reason;
  const Outcome o = Penwright({"export"});
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(Has(o.err, "temp.jnl: a deletion is not finished")) << o.err;
  EXPECT_EQ(s.readFile("recip.dat"), dat);
}

// A full disk on a file: printer: the letters reported printed are exactly
// the letters in the file, whole.
TEST(FullDiskOnFile, ExactlyTheLettersWrittenAreReportedPrinted) {
  Session s;
  StoreSender(s);
  std::vector<std::string> names;
  for (int i = 1; i <= 12; ++i) names.push_back("Person" + std::string(1, static_cast<char>('A' + i)) + " Given");
  StoreRecipients(s, names);
  s.writeFile("letter.idx", Padded("Letter One", 50) + Padded("1.frm", 12));
  s.writeFile("1.frm", "Dear <NAME>,\r\n" + std::string(500, 'x') + "\r\n\x1A");
  const std::string printed = (s.dir() / "printed").string();
  const Env printer("PENWRIGHT_PRINTER", ("file:" + printed).c_str());
  ASSERT_EQ(Penwright({"print", "1", "--all"}).status, 0);
  const std::string whole = s.readFile("printed");
  const std::size_t letter = whole.size() / 12;
  ASSERT_EQ(whole.size(), letter * 12);
  fs::remove(printed);

  rlimit kept{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &kept), 0);
  rlimit limited = kept;
  limited.rlim_cur = letter * 5 + letter / 2;  // room for five and a half letters
  auto* keptHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  const Outcome o = Penwright({"print", "1", "--all"});
  ::setrlimit(RLIMIT_FSIZE, &kept);
  std::signal(SIGXFSZ, keptHandler);
  EXPECT_NE(o.status, 0);
  std::size_t reported = 0;
  for (std::size_t at = 0; (at = o.out.find(": printed\n", at)) != std::string::npos; ++at) ++reported;
  EXPECT_EQ(reported, 5u) << o.out;
  // Each letter is told by its recipient's name, in the order of the run.
  std::vector<std::string> told;
  for (std::size_t at = 0, end; (end = o.out.find('\n', at)) != std::string::npos; at = end + 1)
    told.push_back(o.out.substr(at, end - at));
  ASSERT_EQ(told.size(), names.size()) << o.out;
  for (std::size_t k = 0; k < told.size(); ++k)
    EXPECT_TRUE(told[k].starts_with(names[k] + (k < 5 ? ": printed" : ": not printed: "))) << told[k];
  EXPECT_EQ(s.readFile("printed"), whole.substr(0, letter * 5));
}

// A sparse letter file of 64 GB is not opened for editing (nor read for a
// print run): the screen says why, and nothing is held in memory for it.
TEST(SparseFiles, AHugeLetterFileIsReportedNotRead) {
  Session s;
  StoreSender(s);
  s.writeFile("letter.idx", Padded("Huge", 50) + Padded("1.frm", 12));
  s.writeFile("1.frm", "");
  fs::resize_file(s.dir() / "1.frm", std::uintmax_t{64} << 30);
  AppState app;
  ScreenContext ctx;
  InitScreenAndMouse(ctx);
  app.letterCount = 1;
  app.letterEditing = 1;
  s.then([&] { EXPECT_TRUE(testing_support::ScreenShows(s, "File too large")); });
  s.key(testing_support::Enter);
  s.then([&] { EXPECT_TRUE(testing_support::ScreenShows(s, "File too large")); });
  s.key(testing_support::Enter);
  ASSERT_TRUE(testing_support::RunsToTheEnd(s, [&] {
    EditLetterText(app, ctx, "1.frm");
    std::vector<std::string> lines;
    EXPECT_FALSE(ReadLetterLines(RecordFromBytes<LetterIndexRecord>(s.readFile("letter.idx")), ctx, lines));
  }));
  EXPECT_EQ(fs::file_size(s.dir() / "1.frm"), std::uintmax_t{64} << 30);
}

// The print run of the screen: a full disk on file: fails the letter it
// cut, each one is told, and the file holds the letters written whole.
// The run's letters go out together at its end; the write that the disk
// cuts is told once, with the letters it lost, and the file keeps the
// letter that got in whole.
TEST(FullDiskOnFile, ThePrintRunTellsTheLettersThatWereNotWritten) {
  Session s;
  StoreSender(s);
  StoreRecipients(s, {"Adams Ann", "Baker Bo", "Clark Cy"});
  s.writeFile("letter.idx", Padded("Letter One", 50) + Padded("1.frm", 12));
  s.writeFile("1.frm", "Dear <NAME>,\r\n" + std::string(300, 'x') + "\r\n\x1A");
  AppState app;
  ScreenContext ctx;
  InitScreenAndMouse(ctx);
  app.recipientCount = 3;
  app.letterCount = 1;
  const testing_support::PrinterTarget target("file:" + (s.dir() / "printed").string());
  std::size_t letter = 0;
  {
    Array<int16_t> one{1};
    ASSERT_TRUE(testing_support::RunsToTheEnd(s, [&] { PrintTagged(app, ctx, one, 1); }));
    letter = s.readFile("printed").size();
    ASSERT_GT(letter, 300u);
    fs::remove(s.dir() / "printed");
  }
  int reports = 0;
  auto showsReport = [&] {
    EXPECT_TRUE(testing_support::ScreenShows(s, "lpt1:"));
    EXPECT_TRUE(testing_support::ScreenShows(s, "2 letters not printed"));
    ++reports;
  };
  s.then(showsReport).key(testing_support::Enter);
  rlimit kept{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &kept), 0);
  rlimit limited = kept;
  limited.rlim_cur = letter + letter / 2;  // room for one letter and a half
  auto* keptHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  Array<int16_t> tagged{1, 2, 3};
  const bool ran = testing_support::RunsToTheEnd(s, [&] { PrintTagged(app, ctx, tagged, 1); });
  ::setrlimit(RLIMIT_FSIZE, &kept);
  std::signal(SIGXFSZ, keptHandler);
  ASSERT_TRUE(ran);
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(s.readFile("printed").size(), letter);
}

}  // namespace
