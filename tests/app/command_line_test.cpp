// The subcommands on a scripted PC in a fresh directory: import all or
// nothing (a failed write, the record limit), the duplicate rule, the dry
// run, export and import again, the directory lock, merge against the print
// run, merge --check and check on damaged directories.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/commands/command_line.h"
#include "app/commands/data_directory.h"
#include "app/commands/import.h"
#include "app/commands/merge_command.h"
#include "app/merge/merge.h"
#include "app/screens/merge_print.h"
#include "app/stores/app_state.h"
#include "app/stores/recipient_store.h"
#include "platform/safe_file.h"
#include "tests/app/shell_script.h"
#include "tests/support/command_run.h"
#include "tests/support/environment.h"
#include "tests/support/session.h"
#include "widgets/screen_defaults.h"

namespace {

using app_script::Padded;
using app_script::PersonBytes;
using app_script::RunsToTheEnd;
using app_script::StoreRecipients;
using testing_support::Down;
using testing_support::Enter;
using testing_support::Session;
using testing_support::Space;

using Outcome = testing_support::CommandOutcome;

// The command line with the environment as the test left it.
Outcome PenwrightAsIs(std::vector<std::string> args) {
  // The command runs inside the test process, so a -C or a chosen data directory can leave the
  // working directory moved after the return. Callers that go on with relative paths set
  // current_path back themselves.
  return testing_support::RunPenwright(std::move(args));
}

// The command line working on the current directory, whatever it holds.
Outcome Penwright(std::vector<std::string> args) {
  // PENWRIGHT_DIR takes precedence over a user.dat in the current directory and over XDG_DATA_HOME
  // and HOME, so setting it to "." pins the data to the scratch directory whatever the machine's
  // environment says. A -C among the arguments still wins over it. The variable is held until the
  // command has returned.
  testing_support::ScopedEnv here("PENWRIGHT_DIR", ".");
  return PenwrightAsIs(std::move(args));
}

// A case-sensitive substring search; an empty part would match any text, so expected parts must
// not be empty.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

const char kCsv[] =
    "Last name,First name,Street,City,State,ZIP,Phone,Note 1,Note 2\r\n"
    "Smith,John,1 Main St,Springfield,IL,62701,555-1,first,second\r\n"
    "Adams,Mary,2 Oak Ave,Shelbyville,IL,12345-6789,555-2,,\r\n";

// A recipient takes 196 bytes in recip.dat and 30 in recip.idx, and the same position in both.
// With one stored record, the two imported ones must start at bytes 196 and 392 of the data.
TEST(ImportCommand, AppendsToBothFilesAfterTheStoredRecipients) {
  Session s;
  StoreRecipients(s, {"Old One"});
  s.writeFile("people.csv", kCsv);
  const Outcome o = Penwright({"import", "people.csv"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(Has(o.err, "2 recipients added"));
  const std::string dat = s.readFile("recip.dat");
  // This has to be an ASSERT: substr throws when its start lies past the end, so a file that is
  // too short must stop the test here.
  ASSERT_EQ(dat.size(), 3u * 196);
  EXPECT_EQ(dat.substr(196, 196),
            PersonBytes({"Smith John", "1 Main St", "Springfield", "IL", "62701", "555-1", "first", "second"}));
  EXPECT_EQ(dat.substr(392, 196),
            PersonBytes({"Adams Mary", "2 Oak Ave", "Shelbyville", "IL", "12345-6789", "555-2", "", ""}));
  EXPECT_EQ(s.readFile("recip.idx"), Padded("Old One", 30) + Padded("Smith John", 30) + Padded("Adams Mary", 30));
}

// The stored record differs from the CSV's Smith in case and in outer spaces, and still counts as
// the same person. City is not compared: the repeated Adams row says Elsewhere and is skipped all
// the same.
TEST(ImportCommand, DuplicatesByNameAndStreetAreSkippedUnlessAllowed) {
  Session s;
  s.writeFile("recip.dat", PersonBytes({"  SMITH john ", "1 main st", "", "", "", "", "", ""}));
  s.writeFile("recip.idx", Padded("  SMITH john ", 30));
  // Within one import too: the second Adams row repeats the first.
  s.writeFile("a.csv", std::string(kCsv) + "adams , mary,2 OAK AVE ,Elsewhere,,,,,\r\n");
  const Outcome o = Penwright({"import", "a.csv"});
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(Has(o.err, "line 2: duplicate of recipient 1"));
  EXPECT_TRUE(Has(o.err, "line 4: duplicate of a.csv line 3"));
  // One stored record plus Adams; the Smith row and the second Adams row were both left out.
  EXPECT_EQ(s.readFile("recip.dat").size(), 2u * 196);

  const Outcome again = Penwright({"import", "--allow-duplicates", "a.csv"});
  EXPECT_EQ(again.status, 0);
  // With duplicates allowed, all three rows join the two records already there: 2 + 3 = 5.
  EXPECT_EQ(s.readFile("recip.dat").size(), 5u * 196);
  EXPECT_EQ(s.readFile("recip.idx").size(), 5u * 30);
}

TEST(ImportCommand, EachMapTakesOneValueSoTheFilesAfterItAreImported) {
  Session s;
  s.writeFile("a.csv", "Who,Where\nSmith John,1 Main St\n");
  s.writeFile("b.csv", "Who,Where\nAdams Mary,2 Oak Ave\n");
  // The map says "who" while the header says "Who", so the column has to be found without regard
  // to case. If --map took more than one value, it would swallow a.csv as a mapping and only b.csv
  // would be imported.
  const Outcome o = Penwright({"import", "--map", "who=name", "--map", "Where=street", "a.csv", "b.csv"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(s.readFile("recip.idx"), Padded("Smith John", 30) + Padded("Adams Mary", 30));
}

TEST(ImportCommand, DryRunListsAndWritesNothing) {
  Session s;
  s.writeFile("a.csv", kCsv);
  const Outcome o = Penwright({"import", "--dry-run", "a.csv"});
  EXPECT_EQ(o.status, 0);
  // The list of recipients goes to standard output and the summary to standard error, so the list
  // can be piped on its own.
  EXPECT_TRUE(Has(o.out, "Smith John | 1 Main St | Springfield IL 62701"));
  EXPECT_TRUE(Has(o.err, "2 recipients would be added"));
  EXPECT_FALSE(s.fileExists("recip.dat"));
  EXPECT_FALSE(s.fileExists("recip.idx"));
}

TEST(ImportCommand, AFailedWriteLeavesBothFilesAsTheyWere) {
  // A full disk at the write or the sync of the import's note, of the data
  // and of the index.
  for (const char* file : {"recip.add", "recip.dat", "recip.idx"}) {
    // Three files times two operations make six runs, each in a fresh directory, because a failure
    // must be undone whichever step of the import it hits.
    for (platform::FileOp failing : {platform::FileOp::Write, platform::FileOp::Sync}) {
      Session s;
      StoreRecipients(s, {"Old One", "Old Two"});
      s.writeFile("a.csv", kCsv);
      // Taken before the import, as the state both files must return to byte for byte.
      const std::string dat = s.readFile("recip.dat"), idx = s.readFile("recip.idx");
      bool failed = false;
      // The hook is asked before a file operation: a nonzero result is the errno that the
      // operation fails with, and 0 lets it go ahead.
      platform::SetFileFaultHook([&](platform::FileOp op, const std::string& path) {
        // The fault strikes once. Undoing the import may have to write or sync the same files, and
        // a disk that kept failing would test something else. The name is looked for anywhere in
        // the path, so a directory before it or a suffix after it does not matter.
        const bool here = !failed && op == failing && path.find(file) != std::string::npos;
        failed = failed || here;
        return here ? ENOSPC : 0;
      });
      const Outcome o = Penwright({"import", "a.csv"});
      // The hook is global and holds references to this loop's locals, so it must be removed
      // before they go out of scope and before other file work could trip it.
      platform::SetFileFaultHook({});
      EXPECT_EQ(o.status, 2) << file;
      EXPECT_TRUE(Has(o.err, std::string(file) + ": No space left on device; nothing was imported")) << o.err;
      EXPECT_EQ(s.readFile("recip.dat"), dat) << file;
      EXPECT_EQ(s.readFile("recip.idx"), idx) << file;
      // The import's note must be gone as well, since a note left behind would describe an import
      // that did not take place.
      EXPECT_FALSE(s.fileExists("recip.add")) << file;
    }
  }
}

TEST(ImportCommand, AFailedIndexWriteTakesTheDataRecordsBack) {
  Session s;
  StoreRecipients(s, {"Old One"});
  const std::string dat = s.readFile("recip.dat");
  // A directory in place of the index: its append fails after recip.dat's succeeded.
  std::filesystem::remove("recip.idx");
  // A directory cannot be opened for writing, so the index append fails without a fault hook. The
  // old index is removed first because a directory cannot be made over an existing file.
  std::filesystem::create_directory("recip.idx");
  PersonRecord r;
  SetField(r.name, "New One");
  // The 1 is the number of records already stored. The data file grows to three records before the
  // index fails, and must then be cut back to that one.
  const FileOutcome outcome = AppendRecipients(1, {r, r});
  EXPECT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.file, "recip.idx");
  // Compared as bytes, not just by size, so that damage to the old record would show too.
  EXPECT_EQ(s.readFile("recip.dat"), dat);
}

TEST(ImportCommand, TheRecordLimitIsCheckedBeforeAnythingIsWritten) {
  Session s;
  // 32,766 stored recipients: two more would pass the limit.
  std::string dat(32766u * 196, 'x'), idx(32766u * 30, 'x');
  // Both files hold whole records and agree in their count, so the limit is what refuses the
  // import: 32766 + 2 = 32768, one more than 32767. The contents do not matter.
  s.writeFile("recip.dat", dat);
  s.writeFile("recip.idx", idx);
  s.writeFile("a.csv", kCsv);
  const Outcome o = Penwright({"import", "a.csv"});
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(Has(o.err, "32767")) << o.err;
  EXPECT_EQ(s.readFile("recip.dat").size(), dat.size());
  EXPECT_EQ(s.readFile("recip.idx").size(), idx.size());
}

TEST(ImportCommand, RefusesAFileWithMoreRecordsThanTheCountsAllow) {
  Session s;
  // Here the stored count alone is past the limit, before anything is added. Forced into a signed
  // 16-bit number, 40000 would turn into -25536, so the size has to be checked before it is used
  // as a count.
  const std::string dat(40000u * 196, 'x'), idx(40000u * 30, 'x');
  s.writeFile("recip.dat", dat);
  s.writeFile("recip.idx", idx);
  s.writeFile("a.csv", kCsv);
  const Outcome o = Penwright({"import", "a.csv"});
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(Has(o.err, "recip.dat holds 40000 records, more than the 32767")) << o.err;
  EXPECT_EQ(s.readFile("recip.dat").size(), dat.size());
  EXPECT_EQ(s.readFile("recip.idx").size(), idx.size());
  // The check looks at the two files separately and must name both, while the import stops at the
  // first.
  const Outcome check = Penwright({"check"});
  EXPECT_EQ(check.status, 1);
  EXPECT_TRUE(Has(check.out, "recip.dat holds 40000 records, more than the 32767"));
  EXPECT_TRUE(Has(check.out, "recip.idx holds 40000 records, more than the 32767"));
}

TEST(ImportCommand, BadInputAndUnreadableFilesHaveTheirOwnStatus) {
  Session s;
  // The quote is never closed, so the file cannot be split into fields.
  s.writeFile("bad.csv", "Name\n\"open\n");
  s.writeFile("good.csv", kCsv);
  // The good file comes first on purpose: its rows must not be stored before the bad one has been
  // read. Status 1 means that the input or the command line is wrong, status 2 that a file could
  // not be reached.
  EXPECT_EQ(Penwright({"import", "good.csv", "bad.csv"}).status, 1);
  EXPECT_EQ(Penwright({"import", "missing.csv"}).status, 2);
  EXPECT_EQ(Penwright({"import", "--map", "Name=nonsense", "good.csv"}).status, 1);
  EXPECT_EQ(Penwright({"import"}).status, 1);
  EXPECT_EQ(Penwright({"frobnicate"}).status, 1);
  EXPECT_FALSE(s.fileExists("recip.dat"));  // nothing of good.csv either
}

// The export is read back into an empty directory and both files are compared whole, so a lost,
// moved or altered field in any record shows up, for either format.
TEST(ExportCommand, WhatIsExportedImportsAsTheSameRecords) {
  // The records are chosen for what the formats find hard: quotes, commas and semicolons that need
  // escaping, letters outside ASCII in the DOS code page, a second note without a first, and a
  // name of one word. The literal with \xE1 is split because the e after it would be read as
  // another hex digit.
  const std::vector<std::array<std::string, 8>> people = {
      {"Smith John Paul", "1 Main St, Apt \"B\"", "Springfield", "IL", "62701", "555-1", "a; b, c", "second"},
      {"M\x81ller J\x94rg", "Stra\xE1" "e 5", "K\x94ln", "", "50667", "", "", "only the second note"},
      {"Cher", "", "", "", "", "", "", ""},
  };
  for (const char* format : {"csv", "vcard"}) {
    Session s;
    std::string dat, idx;
    for (const auto& p : people) {
      dat += PersonBytes(p);
      idx += Padded(p[0], 30);
    }
    s.writeFile("recip.dat", dat);
    s.writeFile("recip.idx", idx);
    const Outcome exported = Penwright({"export", "--format", format, "--output", "out.txt"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    // An empty directory of its own, so the imported records are not taken for duplicates of the
    // ones they came from.
    std::filesystem::create_directory("again");
    // The name is written as ../out.txt because -C moves into again/ before names are looked up.
    const Outcome imported = Penwright({"-C", "again", "import", "../out.txt"});
    // Go back, since -C left the process in again/.
    std::filesystem::current_path(s.dir());
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(s.readFile("again/recip.dat"), dat) << format;
    EXPECT_EQ(s.readFile("again/recip.idx"), idx) << format;
  }
}

TEST(ExportCommand, WritesUtf8CsvWithQuotingAndTheSenderOnRequest) {
  Session s;
  s.writeFile("recip.dat", PersonBytes({"M\x81ller Anna", "1 \"Big\" Rd, Unit 2", "", "", "", "", "", ""}));
  s.writeFile("recip.idx", Padded("M\x81ller Anna", 30));
  s.writeFile("user.dat", PersonBytes({"Writer Wendy", "9 Quill Lane", "Inkton", "IN", "46000", "", "", ""}));
  const Outcome csv = Penwright({"export"});
  // The name is split at its first space, quotes inside a field are doubled, and the street is
  // quoted for its comma and its quotes. The byte \x81 becomes the two UTF-8 bytes C3 BC. The six
  // empty fields keep their commas, so a row always has nine columns.
  EXPECT_EQ(csv.out,
            "Last name,First name,Street,City,State,ZIP,Phone,Note 1,Note 2\r\n"
            "M\xC3\xBCller,Anna,\"1 \"\"Big\"\" Rd, Unit 2\",,,,,,\r\n");
  // With --sender the record comes from user.dat in place of recip.dat. The sender has no phone
  // and no notes, and the card has no lines for them, whereas an empty part of the address keeps
  // its semicolon.
  const Outcome sender = Penwright({"export", "--sender", "--format", "vcard"});
  EXPECT_EQ(sender.out,
            "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Writer;Wendy;;;\r\nFN:Wendy Writer\r\n"
            "ADR:;;9 Quill Lane;Inkton;IN;46000;\r\nEND:VCARD\r\n");
}

TEST(DirectoryLock, ASecondHolderIsToldWhichProcessHasTheDirectory) {
  Session s;
  std::string message;
  bool inUse = false;
  std::optional<DirectoryLock> first = LockDirectory(".", message, inUse);
  ASSERT_TRUE(first.has_value()) << message;
  // The second attempt comes from the same process and must be refused too. A lock that belongs to
  // the process, as fcntl record locks do, would be granted again here, and the rest of this test
  // relies on the conflict.
  std::optional<DirectoryLock> second = LockDirectory(".", message, inUse);
  EXPECT_FALSE(second.has_value());
  EXPECT_TRUE(inUse);
  EXPECT_EQ(message, "directory in use (by process " + std::to_string(::getpid()) + ")");

  // Writing subcommands and the program are refused, and so are the reading
  // ones: they share the lock, so none reads while a writer holds it.
  s.writeFile("a.csv", kCsv);
  const Outcome import = Penwright({"import", "a.csv"});
  EXPECT_EQ(import.status, 1);
  EXPECT_TRUE(Has(import.err, "directory in use (by process"));
  EXPECT_FALSE(s.fileExists("recip.dat"));
  EXPECT_EQ(Penwright({}).status, 1);
  EXPECT_EQ(Penwright({"check", "--repair"}).status, 1);
  // The first element names its type so that the compiler can deduce the list; the others convert
  // to it.
  for (std::vector<std::string> reading : {std::vector<std::string>{"import", "--dry-run", "a.csv"}, {"export"},
                                           {"check"}, {"merge", "1", "--all"}, {"print", "1", "--all"}}) {
    const Outcome o = Penwright(reading);
    EXPECT_EQ(o.status, 1) << reading[0];
    EXPECT_TRUE(Has(o.err, "directory in use (by process")) << o.err;
  }

  first.reset();  // released: the program runs
  // In these tests 99 is the status when the program itself gets to start, as opposed to the 1 of
  // a refusal.
  EXPECT_EQ(Penwright({}).status, 99);
}

TEST(CommandLine, NoArgumentsRunsTheProgramAndDirectoryOptionMovesIntoDir) {
  Session s;
  EXPECT_EQ(Penwright({}).status, 99);
  std::filesystem::create_directory("data");
  EXPECT_EQ(Penwright({"-C", "data"}).status, 99);
  // The scratch directory may be reached through a symbolic link while the current path is
  // reported resolved, so the expected path is resolved as well.
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(s.dir() / "data"));
  std::filesystem::current_path(s.dir());
  // A directory that does not exist is a file error with status 2, not a usage error.
  EXPECT_EQ(Penwright({"-C", "no such dir"}).status, 2);
  EXPECT_EQ(Penwright({"--version"}).out, "penwright 1.1\n");
  for (const char* sub : {"import", "export", "merge", "print", "check"}) {
    const Outcome help = Penwright({"help", sub});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(Has(help.out, sub)) << sub;
    EXPECT_TRUE(Has(Penwright({"--help"}).out, sub)) << sub;
  }
  // Without a subcommand, help lists them all, as --help does.
  const Outcome help = Penwright({"help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, Penwright({"--help"}).out);
  EXPECT_TRUE(Has(help.out, "Subcommands:")) << help.out;
}

// A letter and two recipients, for merging.
void StoreLetterDesk(Session& s, const std::string& letter) {
  // The two recipients complement each other: Smith has a street and no second note, Adams a
  // second note and no street. A line with just one of these placeholders is therefore dropped for
  // one of them and printed for the other. Smith is stored first although Adams sorts first, so
  // the order of the output tells which was used.
  s.writeFile("recip.dat", PersonBytes({"Smith John", "1 Main St", "Springfield", "IL", "62701", "", "", ""}) +
                               PersonBytes({"Adams Mary", "", "Shelbyville", "IL", "12345", "", "", "n2"}));
  s.writeFile("recip.idx", Padded("Smith John", 30) + Padded("Adams Mary", 30));
  // A record is 50 bytes of description and 12 of file name. Both descriptions start with "In", so
  // a short prefix can match two letters, while "invit" and "invoice" match one.
  s.writeFile("letter.idx", Padded("Invitation to the fair", 50) + Padded("1.frm", 12) +
                                Padded("Invoice", 50) + Padded("2.frm", 12));
  s.writeFile("1.frm", letter);
  s.writeFile("2.frm", "Pay up, <NAME>.\r\n\x1A");
  // The first note of the sender is what <MYNOTE1> prints; the recipient's notes have placeholders
  // of their own.
  s.writeFile("user.dat", PersonBytes({"Brown Anne", "", "", "", "", "", "my note", ""}));
}

// Street and second note stand alone on their lines, to be dropped when empty. The last paragraph
// is longer than the printed width, so it has to be wrapped, and the name at its end is filled in
// too.
const char kLetter[] =
    "Dear <FIRSTNAME>,\r\n<STREET>\r\n<NOTE2>\r\n<MYNOTE1> <ZIP>|\r\n"
    "A long paragraph that goes on and on well past the printed margin of seventy-five columns, <NAME>.\r\n\x1A";

// The same letters are made twice, once by working the print screen through scripted keys and once
// by the subcommand, and the bytes must agree. Whoever changes paging, wrapping or line endings in
// one way of printing has to keep the other in step.
TEST(MergeCommand, WritesTheBytesThePrintRunSendsToAFileTarget) {
  Session s;
  StoreLetterDesk(s, kLetter);
  const std::string printed = (s.dir() / "printed").string();
  setenv("PENWRIGHT_PRINTER", ("file:" + printed).c_str(), 1);
  AppState app;
  ScreenContext ctx;
  InitScreenAndMouse(ctx);
  // The screen is called directly, without the program's startup, so the counts and the sender
  // that it works from are set by hand to match the files.
  app.recipientCount = 2;
  app.letterCount = 2;
  app.sender = PersonFromBytes(s.readFile("user.dat"));
  // The keys are queued before the screen runs and are taken in this order.
  s.key(Space).key(Down).key(Space).key(Enter);  // tag both
  s.key(Enter);                                  // the first letter by description
  ASSERT_TRUE(RunsToTheEnd(s, [&] { PrintLetters(app, ctx); }));
  unsetenv("PENWRIGHT_PRINTER");
  // The date comes from the scripted PC's clock, the one the screen used, so a <DATE> could not
  // differ between the two runs.
  const std::string date = DateText(s.pc().localTime());

  std::ostringstream out, err;
  MergeOptions options;
  options.letter = "invitation";
  options.all = true;
  ASSERT_EQ(MergeCommand(options, date, out, err), 0) << err.str();
  EXPECT_EQ(out.str(), s.readFile("printed"));

  options.all = false;
  // The names are prefixes and case does not matter. Smith is named first, the reverse of the
  // order that --all gives.
  options.recipients = {"smith", "ADAMS M"};  // in the order given
  std::ostringstream named;
  ASSERT_EQ(MergeCommand(options, date, named, err), 0);
  // The expected first page is built from the merge functions directly. It must open the output,
  // which proves that the order given was kept.
  const std::string smith = PrintedPages(MergeLines(LetterFileLines(kLetter),
                                                    PersonFromBytes(s.readFile("recip.dat").substr(0, 196)),
                                                    app.sender, date));
  EXPECT_EQ(named.str().substr(0, smith.size()), smith);
  // The same two letters in another order must add up to the same number of bytes.
  EXPECT_EQ(named.str().size(), out.str().size());
}

TEST(PrintCommand, PrintsWhatMergeWritesAndReportsEachLetter) {
  Session s;
  StoreLetterDesk(s, kLetter);
  const Outcome merged = Penwright({"merge", "invit", "--all"});
  setenv("PENWRIGHT_PRINTER", ("file:" + (s.dir() / "printed").string()).c_str(), 1);
  const Outcome printed = Penwright({"print", "invit", "--all"});
  // The parent directory does not exist, so the target cannot be opened and the printer counts as
  // not ready.
  setenv("PENWRIGHT_PRINTER", ("file:" + (s.dir() / "no such dir" / "x").string()).c_str(), 1);
  const Outcome notReady = Penwright({"print", "invit", "-r", "smith"});
  unsetenv("PENWRIGHT_PRINTER");
  EXPECT_EQ(printed.status, 0) << printed.err;
  // The order is by name, not by record: Smith is record 1 and comes second.
  EXPECT_EQ(printed.out, "Adams Mary: printed\nSmith John: printed\n");
  EXPECT_EQ(s.readFile("printed"), merged.out);
  EXPECT_EQ(notReady.status, 2);
  EXPECT_EQ(notReady.out, "Smith John: printer not ready, not printed\n");
}

// The program and the subcommands that date letters refuse a date format
// that cannot work before they do anything; the others do not need one.
TEST(MergeCommand, ARefusedDateFormatStopsTheProgramMergeAndPrint) {
  Session s;
  StoreLetterDesk(s, kLetter);
  const testing_support::ScopedEnv format("PENWRIGHT_DATE", "today");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"merge", "1", "--all"}, {"print", "1", "--all"}}) {
    const Outcome o = Penwright(args);
    EXPECT_EQ(o.status, 1);
    // Nothing may reach standard output, where a half-made letter could be taken for a whole one.
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "penwright: PENWRIGHT_DATE=today holds no conversion such as %d, %m or %Y\n");
  }
  EXPECT_EQ(Penwright({"export"}).status, 0);
}

TEST(MergeCommand, CheckReportsBrokenConditionsWithTheirLines) {
  Session s;
  StoreLetterDesk(s, "<IF NOTE1>a\r\n<ELSE>b\r\n<ELSE>c<ENDIF>\r\n<ENDIF>\r\n<IF FOO>x<ENDIF>\r\n\x1A");
  const Outcome o = Penwright({"merge", "1", "--check"});
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(Has(o.out, "  line 3: a second <ELSE> for one <IF ...> (the letter prints as it stands)\n")) << o.out;
  EXPECT_TRUE(Has(o.out, "  line 4: <ENDIF> without <IF ...> (the letter prints as it stands)\n")) << o.out;
  EXPECT_TRUE(Has(o.out, "  line 5: unknown name in <IF FOO> (the letter prints as it stands)\n")) << o.out;
  // The words of a condition are not placeholders, even when the condition is broken.
  EXPECT_FALSE(Has(o.out, "unknown placeholder: <ELSE>")) << o.out;
  // Such a letter prints as it stands.
  const Outcome text = Penwright({"merge", "1", "-r", "Smith", "--text"});
  const std::string asItStands = "<IF NOTE1>a\n<ELSE>b\n<ELSE>c<ENDIF>\n<ENDIF>\n<IF FOO>x<ENDIF>\n";
  EXPECT_EQ(text.out.substr(0, asItStands.size()), asItStands);
  // Storing the desk again replaces the broken letter. A condition with one <ELSE> and its <ENDIF>
  // passes, even within one line.
  StoreLetterDesk(s, "<IF NOTE1>a<ELSE>b<ENDIF>\r\n\x1A");
  EXPECT_EQ(Penwright({"merge", "1", "--check"}).status, 0);
}

TEST(MergeCommand, AFifoInPlaceOfADataFileIsRefusedAtOnce) {
  Session s;
  StoreLetterDesk(s, kLetter);
  std::filesystem::remove("recip.dat");
  // Opening a FIFO for reading normally waits until somebody opens it for writing. Nobody does so
  // here, so a command that opens the file before looking at its kind would hang the test instead
  // of failing it.
  ASSERT_EQ(::mkfifo("recip.dat", 0600), 0);
  s.writeFile("a.csv", kCsv);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"merge", "1", "--all"},
                                               {"export"}, {"import", "--dry-run", "a.csv"}}) {
    const Outcome o = Penwright(args);
    EXPECT_EQ(o.status, 2) << args[0];
    EXPECT_TRUE(Has(o.err, "recip.dat: not a regular file")) << args[0] << ": " << o.err;
  }
}

TEST(MergeCommand, TextOutputIsUtf8WithLineFeedsAndChoicesMustBeUnique) {
  Session s;
  // As before, the literal is split so that the e does not become part of the hex escape.
  StoreLetterDesk(s, "Gr\x81\xE1" "e <NAME>\r\n\x1A");
  const Outcome text = Penwright({"merge", "1", "-r", "Smith", "--text"});
  ASSERT_EQ(text.status, 0) << text.err;
  // A page has 66 lines: the one line of the letter with its own line feed, then 65 empty ones.
  // The DOS bytes \x81 and \xE1 come out as two UTF-8 bytes each.
  EXPECT_EQ(text.out, "Gr\xC3\xBC\xC3\x9F" "e Smith John\n" + std::string(65, '\n'));

  EXPECT_EQ(Penwright({"merge", "in", "--all"}).status, 1);        // two letters start with "in"
  EXPECT_EQ(Penwright({"merge", "3", "--all"}).status, 1);         // no letter 3
  EXPECT_EQ(Penwright({"merge", "invoice", "-r", "x"}).status, 1);  // nobody is called x
  EXPECT_EQ(Penwright({"merge", "invoice"}).status, 1);            // no recipients named
  const Outcome file = Penwright({"merge", "invoice", "--all", "--output", "merged.prn"});
  EXPECT_EQ(file.status, 0);
  // Without --text a line ends in two bytes. Each page is 21 bytes of text and 65 * 2 of empty
  // lines, 151 together, so 302 for two. One name serves for both pages because Smith John and
  // Adams Mary are equally long.
  EXPECT_EQ(s.readFile("merged.prn").size(), 2u * (std::string("Pay up, Adams Mary.\r\n").size() + 65 * 2));
}

// Two recipients of one name: the error lists them with their numbers and
// addresses, and #N picks one by its record number.
TEST(MergeCommand, RecipientsOfOneNameAreToldApartAndPickedByNumber) {
  Session s;
  StoreLetterDesk(s, "<NAME>, <STREET>\r\n\x1A");
  s.writeFile("recip.dat", PersonBytes({"Smith John", "1 Main St", "Springfield", "IL", "62701", "", "", ""}) +
                               PersonBytes({"Adams Mary", "", "Shelbyville", "IL", "12345", "", "", ""}) +
                               PersonBytes({"Smith John", "9 Oak Ave", "Salem", "MA", "01970", "", "", ""}));
  s.writeFile("recip.idx", Padded("Smith John", 30) + Padded("Adams Mary", 30) + Padded("Smith John", 30));
  const Outcome both = Penwright({"merge", "1", "-r", "smith"});
  EXPECT_EQ(both.status, 1);
  // The numbers are positions in recip.dat counted from 1, so the second Smith is #3, not #2. They
  // stay the same whatever the search text was.
  EXPECT_TRUE(Has(both.err, "matches 2: #1 \"Smith John\" (1 Main St, Springfield), #3 \"Smith John\" (9 Oak Ave, Salem)"))
      << both.err;
  EXPECT_TRUE(Has(both.err, "--recipient '#N'")) << both.err;
  const Outcome third = Penwright({"merge", "1", "-r", "#3", "--text"});
  ASSERT_EQ(third.status, 0) << third.err;
  // The rest of the output is the blank remainder of the page, so the comparison stops at the
  // first line feed.
  EXPECT_EQ(third.out.substr(0, third.out.find('\n')), "Smith John, 9 Oak Ave");
  // One past the last record, one before the first, and no number at all: each is refused as bad
  // input.
  for (const char* bad : {"#4", "#0", "#x"}) EXPECT_EQ(Penwright({"merge", "1", "-r", bad}).status, 1) << bad;
}

TEST(MergeCommand, CheckListsPlaceholdersUnknownOnesAndDroppedLines) {
  Session s;
  // <NAM> and <CITTY> look like placeholders but are unknown, while <a> in lower case is taken as
  // plain text and not reported.
  StoreLetterDesk(s, "Dear <NAM>,\r\n<STREET>\r\n<NOTE2>\r\n<DATE> <CITTY> <a> <NAM>\r\n\x1A");
  const Outcome o = Penwright({"merge", "1", "--check", "--all"});
  EXPECT_EQ(o.status, 1);
  // Known placeholders are listed in the order of the letter. The line feed right after <DATE>
  // makes sure that no unknown one follows them.
  EXPECT_TRUE(Has(o.out, "placeholders: <STREET> <NOTE2> <DATE>\n")) << o.out;
  EXPECT_TRUE(Has(o.out, "unknown placeholder: <NAM>\n"));
  EXPECT_TRUE(Has(o.out, "unknown placeholder: <CITTY>\n"));
  EXPECT_FALSE(Has(o.out, "<a>"));
  EXPECT_TRUE(Has(o.out, "Adams Mary: line 2 dropped (empty): <STREET>"));
  EXPECT_TRUE(Has(o.out, "Smith John: line 3 dropped (empty): <NOTE2>"));
  EXPECT_FALSE(Has(o.out, "Adams Mary: line 3"));
  EXPECT_EQ(Penwright({"merge", "2", "--check"}).status, 0);
}

struct DamagedCase {
  const char* what;
  // File names with their bytes; a file that is not listed does not exist in that case.
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> problems;  // each must be reported (substring)
};

TEST(CheckCommand, ReportsEachKindOfDamage) {
  const std::string one = PersonBytes({"Smith John", "", "", "", "", "", "", ""});
  const std::string two = PersonBytes({"Adams Mary", "", "", "", "", "", "", ""});
  const std::string letter = Padded("A letter", 50) + Padded("1.frm", 12);
  const DamagedCase cases[] = {
      {"a sound directory", {{"recip.dat", one}, {"recip.idx", Padded("Smith John", 30)}, {"letter.idx", letter},
                             {"1.frm", "x\r\n"}, {"user.dat", one}}, {"no problems found"}},
      {"odd sizes", {{"recip.dat", one + "xx"}, {"recip.idx", Padded("Smith John", 31)}, {"letter.idx", letter + "z"},
                     {"1.frm", ""}, {"user.dat", "short"}},
       {"recip.dat: 198 bytes is not a whole number of 196-byte records",
        "recip.idx: 31 bytes is not a whole number of 30-byte records", "letter.idx: 63 bytes",
        "user.dat: 5 bytes, not one 196-byte record"}},
      {"index short, long or different",
       {{"recip.dat", one + two}, {"recip.idx", Padded("Smith John", 30)}},
       {"recip.idx: 1 records, recip.dat 2"}},
      {"index names differ", {{"recip.dat", one + two}, {"recip.idx", Padded("Smith John", 30) + Padded("Zed", 30)}},
       {"recip.idx: the name of record 2 differs from recip.dat"}},
      {"index missing", {{"recip.dat", one}}, {"recip.idx: missing beside recip.dat"}},
      {"letter names", {{"letter.idx", letter + Padded("B", 50) + Padded("../x.frm", 12) + Padded("C", 50) +
                                           Padded("3.frm", 12)},
                        {"1.frm", ""}, {"7.frm", ""}},
       {"letter.idx record 2: \"../x.frm\" is not a plain file name", "letter.idx record 3: 3.frm is missing",
        "7.frm: no record of letter.idx names it"}},
      {"pending deletion and leftovers",
       {{"temp.jnl", "PENWRIGHT DELETION\ndone 0\n"}, {"temp.dat", ""}, {".recip.idx.123.45.tmp", ""}},
       {"temp.jnl: a deletion is not finished", "temp.dat: scratch file", ".recip.idx.123.45.tmp: leftover temporary file"}},
  };
  for (const DamagedCase& c : cases) {
    Session s;
    for (const auto& [name, bytes] : c.files) s.writeFile(name, bytes);
    const Outcome o = Penwright({"check"});
    for (const std::string& p : c.problems) EXPECT_TRUE(Has(o.out, p)) << c.what << ": " << p << "\n" << o.out;
    // The sound case is recognised by its first expected text, so a further case without damage
    // must put "no problems found" first in its list; any other case expects status 1.
    EXPECT_EQ(o.status, c.problems[0] == "no problems found" ? 0 : 1) << c.what;
  }
  Session s;
  // Outside the table, whose entries can only be files with contents.
  std::filesystem::create_directory("recip.dat");
  EXPECT_TRUE(Has(Penwright({"check"}).out, "recip.dat: not a regular file"));
}

TEST(CheckCommand, RepairMakesTheStartupRepairsAndRemovesLeftoversOnly) {
  Session s;
  const std::string one = PersonBytes({"Smith John", "", "", "", "", "", "", ""});
  s.writeFile("recip.dat", one);
  // Wrong in both ways, a name that differs and a record too many. The data file decides: the
  // index is rebuilt from it, with one record.
  s.writeFile("recip.idx", Padded("Wrong", 30) + Padded("Extra", 30));
  s.writeFile(".user.dat.2147483000.1.tmp", "half");
  s.writeFile("notes.tmp", "mine");  // not of our pattern
  s.writeFile("7.frm", "unnamed letter");
  const Outcome o = Penwright({"check", "--repair"});
  EXPECT_TRUE(Has(o.out, "repaired: recip.idx did not match recip.dat and was rebuilt"));
  EXPECT_TRUE(Has(o.out, "repaired: .user.dat.2147483000.1.tmp: removed"));
  EXPECT_EQ(s.readFile("recip.idx"), Padded("Smith John", 30));
  EXPECT_FALSE(s.fileExists(".user.dat.2147483000.1.tmp"));
  EXPECT_TRUE(s.fileExists("notes.tmp"));
  EXPECT_TRUE(s.fileExists("7.frm"));  // reported, never removed
  EXPECT_TRUE(Has(o.out, "7.frm: no record of letter.idx names it"));
  // The unnamed letter remains a problem that the repair leaves alone, so the status is 1 although
  // both repairs were made.
  EXPECT_EQ(o.status, 1);
}

}  // namespace

// ---- The data directory -----------------------------------------------------

// Scratch layout: the user works in here/ (which has sub/); env/, xdg/ and
// home/ lie beside it. Paths in the table are relative to the scratch root.
struct DirectoryCase {
  const char* what;
  std::vector<std::string> options;  // before the subcommand
  const char* penwrightDir;          // nullptr: unset
  const char* xdgDataHome;
  bool relativeEnvironment;          // the two above as given, else under the scratch root
  bool senderHere;                   // here/ holds user.dat
  const char* data;                  // where the data files must be
  // Differs from `data` where the directory comes from the environment: -C moves relative names
  // along with the data, the other sources leave them at the place where the user works.
  const char* names;                 // where relative names given are taken from
  const char* source;                // what check says of the choice
  std::vector<const char*> private_; // made on first use, with mode 0700
};

TEST(DataDirectory, EachSourceInItsOrderAndWhereTheNamesGiven) {
  const DirectoryCase cases[] = {
      {"-C before everything", {"-C", "sub"}, "env", "xdg", false, true, "here/sub", "here/sub", "(from -C)", {}},
      {"PENWRIGHT_DIR before user.dat here", {}, "env", "xdg", false, true, "env", "here", "(from PENWRIGHT_DIR)",
       {}},
      {"a relative PENWRIGHT_DIR", {}, "../env", nullptr, true, false, "env", "here", "(from PENWRIGHT_DIR)", {}},
      {"user.dat here before the user's directory", {}, nullptr, "xdg", false, true, "here", "here",
       "(the current directory, which holds user.dat)", {}},
      {"XDG_DATA_HOME without user.dat here", {}, nullptr, "xdg", false, false, "xdg/penwright", "here",
       "(the user's data directory", {"xdg/penwright"}},
      {"a relative XDG_DATA_HOME is ignored", {}, nullptr, "xdg", true, false, "home/.local/share/penwright", "here",
       "(the user's data directory", {"home/.local", "home/.local/share", "home/.local/share/penwright"}},
      {"HOME alone", {}, nullptr, nullptr, false, false, "home/.local/share/penwright", "here",
       "(the user's data directory", {"home/.local", "home/.local/share", "home/.local/share/penwright"}},
  };
  for (const DirectoryCase& c : cases) {
    Session s;
    const std::filesystem::path root = s.dir();
    // home/ is made without .local, and xdg/ without penwright, so that the first use has to
    // create them and their modes can be examined.
    for (const char* dir : {"here/sub", "env", "xdg", "home"}) std::filesystem::create_directories(root / dir);
    std::filesystem::current_path(root / "here");
    if (c.senderHere) s.writeFile("here/user.dat", testing_support::PersonBytes({"Writer Wendy", "", "", "", "", "", "", ""}));
    s.writeFile(std::string(c.names) + "/people.csv", kCsv);
    // A null gives an empty string, which is never put into the environment because the lines
    // below pass nullptr for it. A relative value is handed over unchanged, the others are made
    // absolute: "env" becomes the scratch root's env.
    auto value = [&](const char* v) {
      return v == nullptr || c.relativeEnvironment ? (v ? std::string(v) : "") : (root / v).string();
    };
    const std::string dirValue = value(c.penwrightDir), xdgValue = value(c.xdgDataHome);
    testing_support::ScopedEnv dir("PENWRIGHT_DIR", c.penwrightDir ? dirValue.c_str() : nullptr);
    testing_support::ScopedEnv xdg("XDG_DATA_HOME", c.xdgDataHome ? xdgValue.c_str() : nullptr);
    // Set in every case, even where another source should win, so that a wrong choice ends up in
    // the scratch directory and not in the real home of whoever runs the tests.
    testing_support::ScopedEnv home("HOME", (root / "home").c_str());
    auto run = [&](std::vector<std::string> args) {
      // The options go before the subcommand, the place where -C is accepted.
      args.insert(args.begin(), c.options.begin(), c.options.end());
      const Outcome o = PenwrightAsIs(args);
      // Each command must start from here/, as a user's would. Without this, "-C sub" on the
      // second run would look for sub inside sub.
      std::filesystem::current_path(root / "here");
      return o;
    };

    const Outcome imported = run({"import", "people.csv"});
    EXPECT_EQ(imported.status, 0) << c.what << ": " << imported.err;
    EXPECT_EQ(s.readFile(std::string(c.data) + "/recip.dat").size(), 2u * 196) << c.what;
    // The directories that were not chosen must stay without data, or a second copy would go
    // unnoticed.
    for (const char* other : {"here", "here/sub", "env", "xdg/penwright", "home/.local/share/penwright"})
      if (std::string(other) != c.data) {
        EXPECT_FALSE(s.fileExists(std::string(other) + "/recip.dat")) << c.what << ": " << other;
      }
    EXPECT_EQ(run({"export", "--output", "out.csv"}).status, 0) << c.what;
    EXPECT_TRUE(s.fileExists(std::string(c.names) + "/out.csv")) << c.what;

    const Outcome check = run({"check"});
    const std::string firstLine = check.out.substr(0, check.out.find('\n'));
    // rfind with position 0 tests for a prefix. Some of the expected texts stop before the closing
    // bracket because more words may follow there.
    EXPECT_EQ(firstLine.rfind("data directory: " + (root / c.data).string() + " " + c.source, 0), 0u)
        << c.what << ": " << firstLine;
    for (const char* made : c.private_) {
      struct stat st{};
      ASSERT_EQ(::stat((root / made).c_str(), &st), 0) << c.what << ": " << made;
      // The mask takes in the set-id and sticky bits too, so the mode must be exactly 0700. The
      // parents that had to be made along the way count as well, not just the last directory.
      EXPECT_EQ(st.st_mode & 07777, 0700u) << c.what << ": " << made;
    }
  }
}

TEST(DataDirectory, PrinterPathsFollowTheNamesGiven) {
  // Both ways choose desk/ as the data directory. They differ in where a relative output lands:
  // with -C inside desk/, with PENWRIGHT_DIR in the directory where the command was started.
  for (const bool withOption : {true, false}) {
    Session s;
    std::filesystem::create_directory("desk");
    s.writeFile("desk/user.dat", testing_support::PersonBytes({"Writer Wendy", "", "", "", "", "", "", ""}));
    s.writeFile("desk/recip.dat", testing_support::PersonBytes({"Smith John", "", "", "", "", "", "", ""}));
    s.writeFile("desk/recip.idx", Padded("Smith John", 30));
    s.writeFile("desk/letter.idx", Padded("Note", 50) + Padded("1.frm", 12));
    s.writeFile("desk/1.frm", "Dear <NAME>\r\n\x1A");
    testing_support::PrinterTarget printer("file:printed");
    testing_support::ScopedEnv dir("PENWRIGHT_DIR", withOption ? nullptr : "desk");
    std::vector<std::string> args = {"print", "1", "--all"};
    if (withOption) args.insert(args.begin(), {"-C", "desk"});
    const Outcome o = PenwrightAsIs(args);
    std::filesystem::current_path(s.dir());
    EXPECT_EQ(o.status, 0) << o.err;
    // Checked in both places, so a file written to the wrong one fails the test twice over.
    EXPECT_EQ(s.fileExists("desk/printed"), withOption);
    EXPECT_EQ(s.fileExists("printed"), !withOption);
    // A target on the line: a bare path and a pdf: one.
    for (const char* target : {"env.pdf", "pdf:labels.pdf"}) {
      // The first letter of the target picks the subcommand: env.pdf is for envelopes,
      // pdf:labels.pdf for labels.
      std::vector<std::string> paper = {target[0] == 'e' ? "envelopes" : "labels", "--all", "--output", target};
      if (withOption) paper.insert(paper.begin(), {"-C", "desk"});
      const Outcome p = PenwrightAsIs(paper);
      // The next target would otherwise start inside desk/ and not find the directory that -C
      // names.
      std::filesystem::current_path(s.dir());
      EXPECT_EQ(p.status, 0) << target << ": " << p.err;
    }
    for (const char* made : {"env.pdf", "labels.pdf"}) {
      EXPECT_EQ(s.fileExists(std::string("desk/") + made), withOption) << made;
      EXPECT_EQ(s.fileExists(made), !withOption) << made;
    }
  }
}

TEST(DataDirectory, MessagesSayWhereNamesAreTakenFromAndHelpSaysWhichDirectory) {
  Session s;
  std::filesystem::create_directory("sub");
  // This directory is not created, so its absence at the end proves that asking for help makes
  // nothing. With the two other variables unset and no user.dat here, HOME decides.
  testing_support::ScopedEnv home("HOME", (s.dir() / "home").c_str());
  testing_support::ScopedEnv xdg("XDG_DATA_HOME", nullptr);
  testing_support::ScopedEnv dir("PENWRIGHT_DIR", nullptr);

  const Outcome missing = PenwrightAsIs({"-C", "sub", "import", "people.csv"});
  std::filesystem::current_path(s.dir());
  EXPECT_EQ(missing.status, 2);
  // The hint about -C matters because the name was looked up in sub/, not in the directory the
  // user sees.
  EXPECT_TRUE(Has(missing.err, "people.csv: No such file or directory (names are taken from -C sub)\n")) << missing.err;
  const Outcome noDir = PenwrightAsIs({"-C", "nowhere", "check"});
  EXPECT_EQ(noDir.status, 2);
  EXPECT_EQ(noDir.err, "penwright: -C nowhere: No such file or directory\n");

  // Help tells the choice and makes nothing.
  const Outcome help = PenwrightAsIs({"--help"});
  EXPECT_TRUE(Has(help.out, "Data directory: " + (s.dir() / "home/.local/share/penwright").string() +
                                " (the user's data directory"))
      << help.out;
  EXPECT_TRUE(Has(help.out, "-C DIR; PENWRIGHT_DIR; the current directory when it holds user.dat; else"));
  EXPECT_TRUE(Has(PenwrightAsIs({"-C", "sub", "--help"}).out, "Data directory: " + (s.dir() / "sub").string() + " (from -C)"));
  EXPECT_FALSE(std::filesystem::exists(s.dir() / "home"));
  // The last help was asked for with -C sub. It names that directory but must not move into it,
  // unlike a -C that starts the program.
  EXPECT_EQ(std::filesystem::current_path(), s.dir());
}
