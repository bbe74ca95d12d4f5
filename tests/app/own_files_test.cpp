// The program's own files against every name that comes from outside: a
// letter record, a printer target, an output path and a stray note never
// lead it to write, replace or remove one of them. And the outputs a
// subcommand writes: standard output, a FIFO written in place, a link kept a
// link, a long name, the leftovers of a killed writer, a signal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/commands/command_line.h"
#include "app/commands/data_directory.h"
#include "app/screens/deletion.h"
#include "app/screens/letters.h"
#include "app/stores/deletion_files.h"
#include "platform/printers/printer_port.h"
#include "platform/safe_file.h"
#include "tests/app/shell_script.h"
#include "tests/support/command_run.h"
#include "tests/support/environment.h"
#include "tests/support/session.h"
#include "widgets/screen_defaults.h"

namespace {

namespace fs = std::filesystem;
using app_script::Padded;
using app_script::StoreRecipients;
using app_script::StoreSender;
using testing_support::Session;
using Env = testing_support::ScopedEnv;

using Outcome = testing_support::CommandOutcome;

Outcome Penwright(std::vector<std::string> args) {
  return testing_support::RunPenwright(std::move(args));
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string LetterRecord(const std::string& description, const std::string& fileName) {
  return Padded(description, 50) + Padded(fileName, 12);
}

const std::vector<std::string> kDataFiles = {"recip.dat", "recip.idx", "user.dat", "letter.idx", "1.frm"};
const char kLetter[] = "Dear <NAME>,\r\nkind regards\r\n\x1A";

// A directory as a user has it: a sender, two recipients, one letter.
void GoodDirectory(Session& s) {
  StoreSender(s);
  StoreRecipients(s, {"Adams Ann", "Baker Bo"});
  s.writeFile("letter.idx", LetterRecord("Hello", "1.frm"));
  s.writeFile("1.frm", kLetter);
}

// Every regular file of the directory with its bytes (symbolic links apart).
std::map<std::string, std::string> Contents(const Session& s) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(s.dir()))
    if (entry.is_regular_file() && !entry.is_symlink())
      files[entry.path().filename().string()] = s.readFile(entry.path().filename().string());
  return files;
}

// The forms a name of a data file can take.
std::vector<std::string> NamesOf(const Session& s, const std::string& file) {
  fs::create_symlink(file, s.dir() / ("link-" + file));
  fs::create_hard_link(s.dir() / file, s.dir() / ("hard-" + file));
  return {file, "./" + file, (s.dir() / file).string(), "link-" + file, "hard-" + file};
}

TEST(OwnFiles, NoPrinterTargetOrOutputThatIsADataFileChangesIt) {
  for (const std::string& file : kDataFiles) {
    Session s;
    GoodDirectory(s);
    for (const std::string& name : NamesOf(s, file)) {
      const auto before = Contents(s);
      for (const char* kind : {"pdf:", "file:", "device:"}) {
        const Env printer("PENWRIGHT_PRINTER", (kind + name).c_str());
        const Outcome o = Penwright({"print", "1", "--all"});
        EXPECT_NE(o.status, 0) << kind << name;
        EXPECT_TRUE(Has(o.err, "is the data file " + file)) << kind << name << ": " << o.err;
        EXPECT_FALSE(Has(o.out, ": printed")) << o.out;
        EXPECT_EQ(Contents(s), before) << kind << name;
      }
      for (std::vector<std::string> args : {std::vector<std::string>{"export", "-o", name},
                                            {"export", "--sender", "--format", "vcard", "-o", name},
                                            {"merge", "1", "--all", "-o", name},
                                            {"merge", "1", "--all", "--text", "-o", name}}) {
        const Outcome o = Penwright(args);
        EXPECT_NE(o.status, 0) << args[0] << " -o " << name;
        EXPECT_TRUE(Has(o.err, "is the data file " + file)) << o.err;
        EXPECT_EQ(Contents(s), before) << args[0] << " -o " << name;
      }
    }
    // And the links themselves are still links.
    EXPECT_TRUE(fs::is_symlink(s.dir() / ("link-" + file)));
  }
}

// A data file that is not there yet is not made by an output either: a
// directory without recipients gets no recip.dat of CSV text.
TEST(OwnFiles, AnOutputNeverCreatesAMissingDataFile) {
  Session s;
  StoreSender(s);
  s.writeFile("letter.idx", LetterRecord("Hello", "1.frm"));
  s.writeFile("1.frm", kLetter);
  fs::create_symlink("temp.jnl", s.dir() / "dangling");
  for (const std::string name : {"recip.dat", "recip.idx", "./temp.jnl", "dangling"}) {
    const Outcome o = Penwright({"export", "--sender", "-o", name});
    EXPECT_NE(o.status, 0) << name;
    const Env printer("PENWRIGHT_PRINTER", ("file:" + name).c_str());
    const platform::PrinterReport report = platform::QueryPrinter(1);
    EXPECT_NE(report.status, 16) << name;
    EXPECT_TRUE(Has(report.reason, "is the data file")) << report.reason;
  }
  for (const char* missing : {"recip.dat", "recip.idx", "temp.jnl"}) EXPECT_FALSE(s.fileExists(missing)) << missing;
}

struct Desk {
  AppState app;
  ScreenContext ctx;
};

Desk StartedDesk() {
  Desk d;
  InitScreenAndMouse(d.ctx);
  d.ctx.EditAttr = d.ctx.FrameAttr;
  SetField(d.app.sender.name, "Brown Anne");
  return d;
}

// A letter record from outside whose file name is a data file: deleting
// that letter removes only its record, and editing it (F1 at once) writes
// nothing. A file two records name stays while one of them is left.
TEST(OwnFiles, ALetterRecordNamingADataFileNeitherRemovesNorRewritesIt) {
  for (const std::string& file : kDataFiles) {
    {
      Session s;
      GoodDirectory(s);
      s.writeFile("letter.idx", LetterRecord("Hello", "1.frm") + LetterRecord("Stray", file));
      auto expected = Contents(s);
      expected["letter.idx"] = LetterRecord("Hello", "1.frm");
      int count = 0;
      const std::vector<FileOutcome> problems = CompactLetterFiles(2, {2}, count);
      EXPECT_EQ(count, 1) << file;
      EXPECT_EQ(Contents(s), expected) << file;
    }
    if (file == "1.frm") continue;  // the second record's own text: an edit may save it
    Session s;
    Desk d = StartedDesk();
    GoodDirectory(s);
    s.writeFile("letter.idx", LetterRecord("Hello", "1.frm") + LetterRecord("Stray", file));
    const auto before = Contents(s);
    d.app.letterCount = 2;
    d.app.letterEditing = 2;
    s.key(testing_support::F1);
    ASSERT_TRUE(testing_support::RunsToTheEnd(s, [&] { EditLetterText(d.app, d.ctx, file); })) << file;
    EXPECT_EQ(Contents(s), before) << file;
  }
  // The survivor names the file the deleted record named.
  Session s;
  GoodDirectory(s);
  s.writeFile("letter.idx", LetterRecord("Hello", "1.frm") + LetterRecord("Copy", "1.frm"));
  int count = 0;
  CompactLetterFiles(2, {1}, count);
  EXPECT_EQ(s.readFile("1.frm"), kLetter);
  EXPECT_EQ(s.readFile("letter.idx"), LetterRecord("Copy", "1.frm"));
}

// A stray temp.new (the note of an unfinished letter add) removes only the
// file the add would have made, and only while no record names it; check
// reports any other note instead of "no problems found".
TEST(OwnFiles, ANewLetterNoteRemovesNothingButTheFileTheAddWouldHaveMade) {
  struct Case {
    std::string named;
    bool removed;
  };
  const std::vector<Case> cases = {
      {"recip.dat", false}, {"recip.idx", false}, {"user.dat", false}, {"letter.idx", false},
      {"1.frm", false},  // named by the letter's record
      {"7.frm", false},  // not the next number's
      {"2.frm", true},   // the next letter's file, named by no record
  };
  for (const Case& c : cases) {
    Session s;
    GoodDirectory(s);
    s.writeFile("7.frm", "a letter of the user's");
    s.writeFile("2.frm", "the file of an add that was cut off");
    s.writeFile("temp.new", "PENWRIGHT NEW LETTER\n" + c.named + "\n");
    auto expected = Contents(s);
    const Outcome check = Penwright({"check"});
    EXPECT_FALSE(Has(check.out, "no problems found")) << c.named;
    EXPECT_TRUE(Has(check.out, "temp.new: ")) << c.named << ": " << check.out;
    const Outcome repair = Penwright({"check", "--repair"});
    if (c.removed) {
      expected.erase("2.frm");
      expected.erase("temp.new");
    } else if (c.named == "1.frm") {
      expected.erase("temp.new");  // the letter is stored: the note is settled
    }
    EXPECT_EQ(Contents(s), expected) << c.named << ": " << repair.out << repair.err;
  }
}

// The reading subcommands share the directory's lock: they run beside each
// other and keep writers out; what a killed run left is finished only when
// no other reader is there.
TEST(DirectoryLock, ReadersShareTheLockAndKeepWritersOut) {
  Session s;
  GoodDirectory(s);
  std::string message;
  bool inUse = false;
  std::optional<DirectoryLock> reader = LockDirectory(".", message, inUse, true);
  ASSERT_TRUE(reader.has_value()) << message;
  EXPECT_EQ(Penwright({"export"}).status, 0);
  EXPECT_EQ(Penwright({"merge", "1", "--all"}).status, 0);
  EXPECT_EQ(Penwright({"check"}).status, 0);
  s.writeFile("a.csv", "Last name,First name,Street\r\nNew,Nora,3 Elm St\r\n");
  for (std::vector<std::string> writing : {std::vector<std::string>{"import", "a.csv"}, {"check", "--repair"}}) {
    const Outcome o = Penwright(writing);
    EXPECT_EQ(o.status, 1) << writing[0];
    EXPECT_TRUE(Has(o.err, "directory in use")) << o.err;
  }
  EXPECT_EQ(Penwright({}).status, 1);  // the program
  s.writeFile("recip.upd", "2\n");    // a rewrite a kill cut short
  const Outcome refused = Penwright({"export"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(Has(refused.err, "another program is reading the directory; nothing was exported")) << refused.err;
  reader.reset();
  EXPECT_EQ(Penwright({"export"}).status, 0);
  EXPECT_FALSE(s.fileExists("recip.upd"));
}

std::string CsvOfTheRecipients() {
  Session s;
  GoodDirectory(s);
  return Penwright({"export"}).out;
}

TEST(CommandOutputs, DashIsStandardOutputAndAPathToStandardOutputIsNotReplaced) {
  Session s;
  GoodDirectory(s);
  const std::string csv = Penwright({"export"}).out;
  ASSERT_TRUE(Has(csv, "Adams,Ann"));
  EXPECT_EQ(Penwright({"export", "-o", "-"}).out, csv);
  EXPECT_FALSE(s.fileExists("-"));
  // A name for the descriptor standard output is on: written to it, not
  // replaced (a rename there would fail, or replace a link of /dev).
  struct stat st{};
  if (::fstat(STDOUT_FILENO, &st) == 0 && !S_ISREG(st.st_mode)) {
    const Outcome o = Penwright({"export", "-o", "/proc/self/fd/1"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, csv);
  }
}

TEST(CommandOutputs, AFifoIsWrittenInPlaceAndALinkStaysALink) {
  Session s;
  GoodDirectory(s);
  const std::string csv = CsvOfTheRecipients();
  const fs::path fifo = s.dir() / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string read;
  std::thread reader([&] {
    std::ifstream in(fifo, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    read = all.str();
  });
  const Outcome o = Penwright({"export", "-o", "pipe"});
  reader.join();
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(read, csv);
  EXPECT_TRUE(fs::is_fifo(fifo));

  fs::create_directory(s.dir() / "out");
  s.writeFile("out/old.csv", "old");
  fs::create_symlink("out/old.csv", s.dir() / "latest.csv");
  EXPECT_EQ(Penwright({"export", "-o", "latest.csv"}).status, 0);
  EXPECT_TRUE(fs::is_symlink(s.dir() / "latest.csv"));
  EXPECT_EQ(s.readFile("out/old.csv"), csv);

  EXPECT_NE(Penwright({"export", "-o", "out"}).status, 0);  // a directory
  EXPECT_TRUE(fs::is_directory(s.dir() / "out"));
}

TEST(CommandOutputs, ALongNameWorksAndADeadWritersLeftoverGoes) {
  Session s;
  GoodDirectory(s);
  const std::string csv = CsvOfTheRecipients();
  const std::string longName = std::string(236, 'n') + ".csv";  // 240 bytes
  const Outcome o = Penwright({"export", "-o", longName});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(s.readFile(longName), csv);

  // What a kill -9 of an earlier export left beside the output, by a PID no
  // process has; a running process's, and another output's, stay.
  s.writeFile(".out.csv.99999999.17.tmp", "half");
  s.writeFile(".out.csv.1.18.tmp", "being written");
  s.writeFile(".out.csv.x.99999999.19.tmp", "another output's");
  EXPECT_EQ(Penwright({"export", "-o", "out.csv"}).status, 0);
  EXPECT_EQ(s.readFile("out.csv"), csv);
  EXPECT_FALSE(s.fileExists(".out.csv.99999999.17.tmp"));
  EXPECT_TRUE(s.fileExists(".out.csv.1.18.tmp"));
  EXPECT_TRUE(s.fileExists(".out.csv.x.99999999.19.tmp"));
}

// An ending signal in the middle of a replacement takes the temporary file
// with it, and the old file stays.
TEST(CommandOutputs, ASignalDuringAReplacementLeavesNoTemporaryFile) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    Session s;
    s.writeFile("out.txt", "old");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit noCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);
      platform::AtomicFileWriter file;
      if (file.open("out.txt") != 0 || file.write("new and half") != 0) ::_exit(3);
      ::raise(sig);
      ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    const auto files = Contents(s);
    EXPECT_EQ(files.size(), 1u) << sig;
    EXPECT_EQ(s.readFile("out.txt"), "old");
  }
}

}  // namespace
