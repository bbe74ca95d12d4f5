// Data files from outside the program: names that hold no regular file, the
// name index judged by length and rebuilt only from a whole recip.dat, files
// of more records than the counts allow, and what start-up costs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/screens/letters.h"
#include "app/screens/merge_print.h"
#include "app/screens/penwright.h"
#include "app/stores/deletion_files.h"
#include "tests/app/shell_script.h"
#include "tests/support/fifo_guard.h"
#include "tests/support/unprivileged.h"
#include "widgets/screen_defaults.h"

namespace {

namespace fs = std::filesystem;
using namespace app_script;
using testing_support::Enter;
using testing_support::Esc;
using testing_support::FifoGuard;
using testing_support::RunAsUnprivilegedUser;
using testing_support::ScreenShows;
using testing_support::Session;
using testing_support::Space;
using testing_support::UnprivilegedRun;

// The file error box's two rows as the screen shows them now, each read as
// long as the row expected for `file` and `reason`.
std::pair<std::string, std::string> FileErrorRows(const Session& s, const std::string& file,
                                                  const std::string& reason) {
  return {s.text(11, 15, 12 + static_cast<int>(file.size())), s.text(12, 15, static_cast<int>(reason.size()))};
}

// The file error box: its file and reason, then the key that closes it.
void ExpectFileError(Session& s, const std::string& file, const std::string& reason) {
  s.then([&s, file, reason] {
    const auto [error, why] = FileErrorRows(s, file, reason);
    EXPECT_EQ(error, "File error: " + file);
    EXPECT_EQ(why, reason) << file;
  });
  s.key(Enter);
}

std::string Names(int first, int last) {
  std::string idx;
  for (int i = first; i <= last; ++i) idx += Padded("Name " + std::to_string(i), 30);
  return idx;
}

std::string People(int first, int last) {
  std::string dat;
  for (int i = first; i <= last; ++i) dat += Padded("Name " + std::to_string(i), 196);
  return dat;
}

enum class Kind { Directory, Fifo, DanglingLink, TtyLink, NoPermission };

// Puts something that is not a readable regular file under the name.
void Plant(Session& s, const std::string& name, Kind kind) {
  const fs::path path = s.dir() / name;
  switch (kind) {
    case Kind::Directory: fs::create_directory(path); break;
    case Kind::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
    case Kind::DanglingLink: fs::create_symlink("gone.dat", path); break;
    case Kind::TtyLink: fs::create_symlink("/dev/tty", path); break;
    case Kind::NoPermission:
      s.writeFile(name, People(1, 2));
      fs::permissions(path, fs::perms::none);
      break;
  }
}

struct Unusable {
  Kind kind;
  const char* reason;
};
const Unusable kUnusable[] = {
    {Kind::Directory, "Is a directory"},
    {Kind::Fifo, "not a regular file"},
    {Kind::DanglingLink, "No such file or directory"},
    {Kind::TtyLink, "not a regular file"},
    {Kind::NoPermission, "Permission denied"},
};

}  // namespace

// Start-up with recip.dat unreadable: a file error naming it, the index left
// exactly as it was (never "rebuilt" from nothing), and the program goes on.
// Root reads a file without permissions anyway, so that one is started as an
// ordinary user; the start-up only records what it showed, and the checks
// come after it.
TEST(DataFiles, AnUnreadableRecipientFileLeavesTheIndexAlone) {
  std::string notPossible;
  for (const Unusable& u : kUnusable) {
    Session s;
    StoreSender(s);
    s.writeFile("recip.idx", Names(1, 2));
    Plant(s, "recip.dat", u.kind);
    const auto startUp = [&s, &u] {
      FifoGuard guard(s.dir());
      std::pair<std::string, std::string> error;
      std::string menu;
      s.then([&] { error = FileErrorRows(s, "recip.dat", u.reason); }).key(Enter);
      s.then([&] { menu = s.rowText(1); });
      Quit(s);
      const ::testing::AssertionResult ended = RunsToTheEnd(s, [] { RunPenwright(); });
      return std::vector<std::string>{error.first, error.second, menu, ended ? "ran to the end" : ended.message(),
                                      guard.blocked() ? "waited on a FIFO" : "never waited"};
    };
    const UnprivilegedRun run =
        u.kind == Kind::NoPermission ? RunAsUnprivilegedUser(startUp) : UnprivilegedRun{.values = startUp()};
    if (!run.notPossible.empty()) {
      notPossible = run.notPossible;
      continue;
    }
    ASSERT_EQ(run.failed, "") << u.reason;
    EXPECT_EQ(run.values, (std::vector<std::string>{"File error: recip.dat", u.reason, kMainRow, "ran to the end",
                                                     "never waited"}));
    EXPECT_EQ(s.readFile("recip.idx"), Names(1, 2)) << u.reason;
  }
  if (!notPossible.empty()) GTEST_SKIP() << "recip.dat without permissions: " << notPossible;
}

// Every other data file under such a name: reported by name, never waited
// on; the start-up goes on to the main menu.
TEST(DataFiles, StartUpReportsEachDataFileThatIsNotARegularFile) {
  for (const char* name : {"user.dat", "recip.idx", "letter.idx"}) {
    for (Kind kind : {Kind::Fifo, Kind::TtyLink}) {
      Session s;
      if (std::string(name) != "user.dat") StoreSender(s);
      Plant(s, name, kind);
      FifoGuard guard(s.dir());
      ExpectFileError(s, name, "not a regular file");
      s.then([&] { EXPECT_EQ(s.rowText(1), kMainRow); });
      Quit(s);
      EXPECT_TRUE(RunsToTheEnd(s, [] { RunPenwright(); })) << name;
      EXPECT_FALSE(guard.blocked()) << name;
      EXPECT_EQ(fs::symlink_status(s.dir() / name).type(),
                kind == Kind::Fifo ? fs::file_type::fifo : fs::file_type::symlink)
          << name << " left as it was";
    }
  }
}

// A letter file that is a FIFO or a link to the terminal: neither editing
// nor printing waits on it, and it stays as it was.
TEST(DataFiles, ALetterFileThatIsNotARegularFileIsReportedByEditAndPrint) {
  for (Kind kind : {Kind::Fifo, Kind::TtyLink}) {
    Session s;
    StoreSender(s);
    StoreRecipients(s, {"Smith John"});
    s.writeFile("letter.idx", Padded("Odd", 50) + Padded("1.frm", 12));
    Plant(s, "1.frm", kind);
    setenv("PENWRIGHT_PRINTER", ("file:" + (s.dir() / "printed").string()).c_str(), 1);
    FifoGuard guard(s.dir());
    Choose(s, 'l').type("e").key(Enter);  // Edit Letter
    s.key(Enter).key(Enter);              // the letter, its description as it is
    ExpectFileError(s, "1.frm", "not a regular file");
    s.then([&] { EXPECT_FALSE(ScreenShows(s, "ESC = Abort")) << "no editor on it"; });
    s.type("m").key(Enter);
    Choose(s, 'p').key(Enter);            // Print Letters
    s.key(Space).key(Enter).key(Enter);   // tag the one recipient, the one letter
    ExpectFileError(s, "1.frm", "not a regular file");
    Quit(s);
    EXPECT_TRUE(RunsToTheEnd(s, [] { RunPenwright(); }));
    unsetenv("PENWRIGHT_PRINTER");
    EXPECT_FALSE(guard.blocked());
    EXPECT_FALSE(s.fileExists("printed"));
    EXPECT_EQ(s.readFile("letter.idx"), Padded("Odd", 50) + Padded("1.frm", 12));
  }
}

// The index is judged by its length: a wrong length is rebuilt from all of
// recip.dat with a word on screen; a right length is trusted as it is.
TEST(DataFiles, TheIndexIsRebuiltOnlyWhenItsLengthDisagreesAndSaysSo) {
  struct Case {
    const char* what;
    std::string index;
    bool rebuilt;
  };
  const Case cases[] = {
      {"shorter", Names(1, 2), true},
      {"longer", Names(1, 4), true},
      {"odd length", Names(1, 3) + "x", true},
      {"same length, other names", Names(4, 6), false},
  };
  for (const Case& c : cases) {
    Session s;
    StoreSender(s);
    s.writeFile("recip.dat", People(1, 3));
    s.writeFile("recip.idx", c.index);
    if (c.rebuilt) {
      s.then([&] { EXPECT_EQ(s.text(11, 15, 49), "recip.idx did not match recip.dat and was rebuilt") << c.what; });
      s.key(Enter);
    }
    s.then([&] { EXPECT_EQ(s.rowText(1), kMainRow) << c.what; });
    Quit(s);
    EXPECT_TRUE(RunsToTheEnd(s, [] { RunPenwright(); })) << c.what;
    EXPECT_EQ(s.readFile("recip.idx"), c.rebuilt ? Names(1, 3) : c.index) << c.what;
    EXPECT_EQ(s.readFile("recip.dat"), People(1, 3)) << c.what;
  }
}

// A recip.dat missing altogether is no recipients, not an empty file to
// rebuild an index from.
TEST(DataFiles, AMissingRecipientFileLeavesAnIndexAlone) {
  Session s;
  StoreSender(s);
  s.writeFile("recip.idx", Names(1, 2));
  Quit(s);
  EXPECT_TRUE(RunsToTheEnd(s, [] { RunPenwright(); }));
  EXPECT_EQ(s.readFile("recip.idx"), Names(1, 2));
}

// 40,000 records where the counts stop at 32,767: reported at start-up with
// both numbers, the first 32,767 listed, and nothing rewrites the files.
TEST(DataFiles, FilesBeyondTheRecordCountsAreReportedAndNeverCompacted) {
  Session s;
  StoreSender(s);
  const std::string dat = People(1, 40000), idx = Names(1, 40000);
  s.writeFile("recip.dat", dat);
  s.writeFile("recip.idx", idx);
  std::string letters;
  for (int i = 1; i <= 40000; ++i) letters += Padded("Letter " + std::to_string(i), 50) + Padded("1.frm", 12);
  s.writeFile("letter.idx", letters);
  s.writeFile("1.frm", "Dear <NAME>\r\n\x1A");
  for (const char* name : {"recip.dat", "recip.idx", "letter.idx"}) {
    s.then([&s, name] {
      EXPECT_TRUE(ScreenShows(s, std::string(name) + " holds 40000 records, more than the 32767")) << name;
      EXPECT_TRUE(ScreenShows(s, "Records 1 to 32767 are read and printed")) << name;
    });
    s.key(Enter);
  }
  // The pick list holds the first 32,767, so the last one in name order is
  // "Name 9999"; End goes there.
  Choose(s, 'r').type("e").key(Enter).key(testing_support::End).key(testing_support::Up);
  s.then([&] { EXPECT_TRUE(ScreenShows(s, "Name 9999 ")); });
  s.key(Esc);
  s.type("d").key(Enter);  // Delete Recipient: refused before any list
  ExpectFileError(s, "recip.dat", "recip.dat holds 40000 records, more than the 32767");
  s.type("m").key(Enter);
  Choose(s, 'l').type("d").key(Enter);  // Delete Letter
  ExpectFileError(s, "letter.idx", "letter.idx holds 40000 records, more than the 32767");
  s.type("m").key(Enter);
  Quit(s);
  EXPECT_TRUE(RunsToTheEnd(s, [] { RunPenwright(); }));
  EXPECT_EQ(s.readFile("recip.dat"), dat);
  EXPECT_EQ(s.readFile("recip.idx"), idx);
  EXPECT_EQ(s.readFile("letter.idx"), letters);

  // The disk work refuses on its own, for every caller.
  int newCount = 0;
  const std::vector<FileOutcome> problems = CompactRecipientFiles(32767, {1}, newCount);
  ASSERT_FALSE(problems.empty());
  EXPECT_EQ(problems[0].file, "recip.dat");
  EXPECT_EQ(newCount, 32767);
  EXPECT_FALSE(CompactLetterFiles(32767, {1}, newCount).empty());
  EXPECT_EQ(s.readFile("recip.dat"), dat);
  EXPECT_EQ(s.readFile("letter.idx"), letters);
}

// Neither an index rebuild nor a start-up cuts a recip.idx whose recip.dat
// holds more than the counts allow.
TEST(DataFiles, NoRebuildBesideAnOversizedRecipientFile) {
  Session s;
  StoreSender(s);
  const std::string dat = People(1, 33000);
  s.writeFile("recip.dat", dat);
  s.writeFile("recip.idx", Names(1, 5));
  s.key(Enter);  // the notice of recip.dat
  s.then([&] { EXPECT_EQ(s.rowText(1), kMainRow) << "no rebuild notice"; });
  Quit(s);
  EXPECT_TRUE(RunsToTheEnd(s, [] { RunPenwright(); }));
  EXPECT_EQ(s.readFile("recip.idx"), Names(1, 5));
}

// Start-up reads the files' lengths, not their records: with 32,767
// recipients it takes at most twice as long as with none.
TEST(DataFiles, StartUpTimeDoesNotGrowWithTheRecipients) {
  auto startUp = [](bool recipients) {
    Session s;
    StoreSender(s);
    // Both cases write the same bytes first, so neither starts with colder
    // caches than the other.
    const std::string dat = People(1, 32767), idx = Names(1, 32767);
    s.writeFile(recipients ? "recip.dat" : "other.dat", dat);
    s.writeFile(recipients ? "recip.idx" : "other.idx", idx);
    Quit(s);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(RunsToTheEnd(s, [] { RunPenwright(); }));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  double none = 1e9, full = 1e9;
  for (int round = 0; round < 7; ++round) {  // the best of several, side by side
    none = std::min(none, startUp(false));
    full = std::min(full, startUp(true));
  }
  RecordProperty("ratio", std::to_string(full / none));
  std::printf("start-up: none %.3f ms, 32767 recipients %.3f ms, ratio %.2f\n", none * 1e3, full * 1e3, full / none);
  EXPECT_LE(full, 2 * none);
}
