/*
 * Checks the line file functions against real files in a session's directory: two readers, a
 * writer and a wildcard lookup. Readers and writer return 0 or -1, leave the reason in `LastError`
 * and pass the line count back through their first argument. Most tests plant an old error, count
 * or element text first, so that a value left untouched can be told from one that was set.
 * `LoadLines` is also compared with a separate reference reader on generated contents, and the
 * save tests check that a failed save leaves the old file as it was.
 */
#include "services/line_files.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/safe_file.h"
#include "services/screen_context.h"
#include "tests/support/line_file_reference.h"
#include "tests/support/session.h"
#include "tests/support/unprivileged.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing_support::RunAsUnprivilegedUser;
using testing_support::Session;
using testing_support::UnprivilegedRun;

// System errors are reported as 256 plus the errno value, which keeps them apart from the small
// and negative codes used for other failures.
constexpr int16_t kNotFound = 256 + ENOENT;

// The arrays count from 1, so the first raw element is not part of the contents and is skipped.
std::vector<std::string> Elements(const Array<std::string>& a) {
  return std::vector<std::string>(a.raw().begin() + 1, a.raw().end());
}

Array<std::string> Filled(int n, const std::string& text) {
  Array<std::string> a(n);
  for (int i = 1; i <= n; ++i) a[i] = text;
  return a;
}

// A line ends at a CR, and whatever byte follows the CR is dropped unchecked. "A\rBC\r\r\rD" shows
// it: A ends and B is dropped, C ends and a CR is dropped, the next CR ends an empty line and D is
// dropped, giving three lines. Reading stops at the first end mark. An empty file still counts as
// one empty line.
TEST(LineFiles, LoadLinesSplitsAsTheFormatSays) {
  struct Case {
    const char* what;
    std::string content;
    // Elements beyond the lines read must still be "old", because the reader does not clear the
    // rest of the array.
    std::vector<std::string> lines;  // the array afterwards (5 elements)
    int32_t count;
    int result = 0;
    int16_t error = 0;
  };
  // 1023 bytes is the longest line accepted. One byte more gives error -1, and the lines before it
  // stay loaded and counted.
  const std::string k1023(1023, 'k'), k1024(1024, 'k');
  const Case cases[] = {
      {.what = "empty file", .content = "", .lines = {"", "old", "old", "old", "old"}, .count = 1},
      {.what = "no CR at all", .content = "one line", .lines = {"one line", "old", "old", "old", "old"}, .count = 1},
      {.what = "last line without CR LF", .content = "AB\r\nC", .lines = {"AB", "C", "old", "old", "old"}, .count = 2},
      {.what = "CR LF at the end", .content = "AB\r\nCD\r\n", .lines = {"AB", "CD", "old", "old", "old"}, .count = 2},
      {.what = "end mark after the last line", .content = "AB\r\n\x1A",
       .lines = {"AB", "old", "old", "old", "old"}, .count = 1},
      {.what = "end mark in the middle", .content = "AB\r\nCD\x1A" "EF\r\nGH\r\n",
       .lines = {"AB", "CD", "old", "old", "old"}, .count = 2},
      {.what = "end mark first", .content = "\x1A" "AB\r\n", .lines = {"", "old", "old", "old", "old"}, .count = 1},
      {.what = "end mark just after CR", .content = "AB\r\x1A" "CD",
       .lines = {"AB", "old", "old", "old", "old"}, .count = 1},
      {.what = "byte after CR skipped", .content = "A\rBC\r\r\rD", .lines = {"A", "C", "", "old", "old"}, .count = 3},
      {.what = "empty lines", .content = "\r\n\r\n", .lines = {"", "", "old", "old", "old"}, .count = 2},
      {.what = "LF alone is text", .content = "A\nB\r\n", .lines = {"A\nB", "old", "old", "old", "old"}, .count = 1},
      {.what = "bytes kept", .content = "\0\xFF\t \r\n"s,
       .lines = {"\0\xFF\t "s, "old", "old", "old", "old"}, .count = 1},
      {.what = "full array", .content = "1\r\n2\r\n3\r\n4\r\n5\r\n\x1A",
       .lines = {"1", "2", "3", "4", "5"}, .count = 5},
      {.what = "longer than the array", .content = "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n",
       .lines = {"1", "2", "3", "4", "5"}, .count = 5, .result = -1, .error = -4},
      {.what = "longest line", .content = k1023 + "\r\nx", .lines = {k1023, "x", "old", "old", "old"}, .count = 2},
      {.what = "line too long", .content = "a\r\n" + k1024 + "\r\nx",
       .lines = {"a", "old", "old", "old", "old"}, .count = 1, .result = -1, .error = -1},
      {.what = "unended line too long", .content = k1024,
       .lines = {"old", "old", "old", "old", "old"}, .count = 0, .result = -1, .error = -1},
  };
  for (const Case& c : cases) {
    Session s;
    s.writeFile("f.frm", c.content);
    Array<std::string> lines = Filled(5, "old");
    // Neither -9 nor 77 is an expected result, so each case proves that count and error were set,
    // also when they end as 0.
    int32_t count = -9;
    SetLastError(77);
    EXPECT_EQ(LoadLines(count, lines, "f.frm"), c.result) << c.what;
    EXPECT_EQ(count, c.count) << c.what;
    EXPECT_EQ(LastError(), c.error) << c.what;
    EXPECT_EQ(Elements(lines), c.lines) << c.what;
  }
}

// When the file cannot be read at all, the count becomes 0 and the array is untouched, in contrast
// to a file that fails partway, whose first lines are kept.
TEST(LineFiles, LoadLinesRefusesWhatItCannotRead) {
  struct Case {
    const char* name;
    int16_t error;
  };
  const Case cases[] = {
      {"", -2},
      {"missing.frm", kNotFound},
      {"adir", 256 + EISDIR},
      {"plain/x.frm", 256 + ENOTDIR},
  };
  for (const Case& c : cases) {
    Session s;
    fs::create_directory("adir");
    s.writeFile("plain", "x");
    Array<std::string> lines = Filled(3, "old");
    int32_t count = 5;
    EXPECT_EQ(LoadLines(count, lines, c.name), -1) << c.name;
    EXPECT_EQ(LastError(), c.error) << c.name;
    EXPECT_EQ(count, 0) << c.name;
    EXPECT_EQ(Elements(lines), (std::vector<std::string>{"old", "old", "old"})) << c.name;
  }
}

// One line more than fits gives error -4, yet the first 1300 lines are delivered and counted, so a
// caller must check the result and not the count alone.
TEST(LineFiles, LoadLinesOfMoreLinesThanTheEditorHolds) {
  Session s;
  std::string content;
  for (int i = 1; i <= 1301; ++i) content += "line " + std::to_string(i) + "\r\n";
  s.writeFile("big.frm", content + "\x1A");
  Array<std::string> lines(1300);
  int32_t count = 0;
  EXPECT_EQ(LoadLines(count, lines, "big.frm"), -1);
  EXPECT_EQ(count, 1300);
  EXPECT_EQ(LastError(), -4);
  EXPECT_EQ(lines[1300], "line 1300");
}

// The reader takes the file in pieces; line ends, end marks and long lines
// placed across every piece boundary give what the whole content gives.
TEST(LineFiles, LoadLinesDoesNotDependOnPieceEnds) {
  const std::string tails[] = {"\r\nxy", "\r\n", "\r", "\x1A", "\r\x1A", "\rZ\r\n", "Q"};
  // These leads put the tail on both sides of offset 1024. With 1023, for example, a CR is the
  // last byte before that offset and its LF the first one after.
  for (int lead = 1015; lead <= 1030; ++lead) {
    for (const std::string& tail : tails) {
      Session s;
      // "first" and its CR LF take 7 bytes, so subtracting 7 makes the tail begin exactly at
      // offset `lead`. At 1030 the line has 1023 letters, and the tail "Q" pushes it over the
      // length limit.
      std::string content = "first\r\n" + std::string(static_cast<std::size_t>(lead) - 7, 'm') + tail + "\r\nlast";
      s.writeFile("p.frm", content);
      Array<std::string> lines(10);
      int32_t count = 0;
      int result = LoadLines(count, lines, "p.frm");
      // The reference gets the whole content at once and the same capacity of 10, so it cannot
      // depend on where pieces end.
      testing_support::ExpectedLines e = testing_support::ReadLineFileReference(content, 10);
      EXPECT_EQ(result, e.error == 0 ? 0 : -1) << lead;
      EXPECT_EQ(LastError(), e.error) << lead;
      ASSERT_EQ(count, static_cast<int32_t>(e.lines.size())) << lead;
      for (int i = 1; i <= count; ++i) EXPECT_EQ(lines[i], e.lines[static_cast<std::size_t>(i) - 1]) << lead;
    }
  }
}

TEST(LineFiles, LoadLinesAgreesWithTheFormatOnRandomFiles) {
  // The fixed seed gives the same files in every run, so a failing round number can be reproduced.
  std::mt19937 random(11);
  const char alphabet[] = {'a', 'b', '\r', '\n', '\x1A', ' ', '\0'};
  for (int round = 0; round < 200; ++round) {
    Session s;
    std::string content;
    int length = static_cast<int>(random() % 5000);
    // With weight 1 every byte comes from the alphabet and lines are short; with 60 only about one
    // in sixty does, which gives long lines and some beyond the limit.
    int weight = static_cast<int>(random() % 60) + 1;  // how rare line ends and marks are
    for (int k = 0; k < length; ++k)
      content.push_back(random() % static_cast<unsigned>(weight) == 0 ? alphabet[random() % 7] : 'a');
    s.writeFile("r.frm", content);
    // The capacity runs from 0 to 39, so arrays without elements and files with too many lines are
    // covered too.
    int capacity = static_cast<int>(random() % 40);
    Array<std::string> lines(capacity);
    int32_t count = 0;
    int result = LoadLines(count, lines, "r.frm");
    testing_support::ExpectedLines e = testing_support::ReadLineFileReference(content, capacity);
    ASSERT_EQ(result, e.error == 0 ? 0 : -1) << round;
    ASSERT_EQ(LastError(), e.error) << round;
    ASSERT_EQ(count, static_cast<int32_t>(e.lines.size())) << round;
    for (int i = 1; i <= count; ++i) ASSERT_EQ(lines[i], e.lines[static_cast<std::size_t>(i) - 1]) << round;
  }
}

// The letters' reader: lines end at CR LF only and have no length limit; a
// file with more lines than the array stores nothing.
TEST(LineFiles, LoadLetterLinesSplitsAtCrLfWithoutALengthLimit) {
  // 20,000 bytes is far beyond the 1023 that `LoadLines` accepts.
  const std::string huge(20000, 'w');
  struct Case {
    const char* what;
    std::string content;
    std::vector<std::string> lines;  // the array afterwards (3 elements)
    int32_t count;
    int16_t error = 0;
  } cases[] = {
      {.what = "saved by the editor", .content = "one\r\n\r\nthree\r\n\x1A", .lines = {"one", "", "three"}, .count = 3},
      {.what = "no end mark, last line open", .content = "a\r\nb", .lines = {"a", "b", "old"}, .count = 2},
      {.what = "text after the end mark", .content = "a\r\n\x1Ahidden\r\n", .lines = {"a", "old", "old"}, .count = 1},
      {.what = "empty", .content = "", .lines = {"old", "old", "old"}, .count = 0},
      {.what = "a CR or LF alone is text", .content = "a\rb\nc\r\n\n\r\r\n",
       .lines = {"a\rb\nc", "\n\r", "old"}, .count = 2},
      {.what = "a CR at the very end is text", .content = "a\r", .lines = {"a\r", "old", "old"}, .count = 1},
      {.what = "a 20,000-byte line", .content = huge + "\r\nx", .lines = {huge, "x", "old"}, .count = 2},
      {.what = "more lines than the array", .content = "1\r\n2\r\n3\r\n4\r\n",
       .lines = {"old", "old", "old"}, .count = 0, .error = -4},
  };
  // Two results differ from `LoadLines`: an empty file has 0 lines, not 1, and a file with too
  // many lines leaves the array untouched and the count 0 instead of delivering the lines that
  // fit.
  for (const Case& c : cases) {
    Session s;
    s.writeFile("l.frm", c.content);
    Array<std::string> lines = Filled(3, "old");
    int32_t count = -1;
    EXPECT_EQ(LoadLetterLines(count, lines, "l.frm"), c.error == 0 ? 0 : -1) << c.what;
    EXPECT_EQ(Elements(lines), c.lines) << c.what;
    EXPECT_EQ(count, c.count) << c.what;
    EXPECT_EQ(LastError(), c.error) << c.what;
  }
  Session s;
  Array<std::string> lines(3);
  int32_t count = 0;
  EXPECT_EQ(LoadLetterLines(count, lines, "missing.frm"), -1);
  EXPECT_EQ(LastError(), kNotFound);
}

// The count goes in as the number of lines wanted and comes back as the number written. With four
// elements, 0, 9 and -1 all mean four. Each line gets CR LF, and a single end mark closes the
// file.
TEST(LineFiles, SaveLinesWritesTheFormat) {
  struct Case {
    int32_t countIn;
    std::string bytes;
    int32_t countOut;
  };
  const Case cases[] = {
      {.countIn = 3, .bytes = "Dear Sir\r\n\r\nYours\r\n\x1A", .countOut = 3},
      {.countIn = 0, .bytes = "Dear Sir\r\n\r\nYours\r\nlast\r\n\x1A", .countOut = 4},  // 0: every element
      // more than there are: every element
      {.countIn = 9, .bytes = "Dear Sir\r\n\r\nYours\r\nlast\r\n\x1A", .countOut = 4},
      {.countIn = -1, .bytes = "Dear Sir\r\n\r\nYours\r\nlast\r\n\x1A", .countOut = 4},
      {.countIn = 1, .bytes = "Dear Sir\r\n\x1A", .countOut = 1},
  };
  for (const Case& c : cases) {
    Session s;
    Array<std::string> lines{"Dear Sir", "", "Yours", "last"};
    int32_t count = c.countIn;
    SetLastError(5);
    EXPECT_EQ(SaveLines(count, lines, "1.frm"), 0) << c.countIn;
    EXPECT_EQ(LastError(), 0);
    EXPECT_EQ(count, c.countOut) << c.countIn;
    EXPECT_EQ(s.readFile("1.frm"), c.bytes) << c.countIn;
  }
}

TEST(LineFiles, SaveLinesThenLoadLinesGivesTheSameLines) {
  Session s;
  Array<std::string> lines{"Dear Sir", "", "Yours"};
  int32_t count = 3;
  ASSERT_EQ(SaveLines(count, lines, "1.frm"), 0);
  // The three lines take 10, 2 and 7 bytes with their CR LF, and the end mark makes 20.
  EXPECT_EQ(s.readFile("1.frm").size(), 20u);
  Array<std::string> back = Filled(5, "old");
  // The end mark is not read back as a line, so the count stays 3 and elements 4 and 5 keep their
  // old text.
  ASSERT_EQ(LoadLines(count, back, "1.frm"), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(Elements(back), (std::vector<std::string>{"Dear Sir", "", "Yours", "old", "old"}));
  // An array without elements still gets its end mark.
  Array<std::string> none(0);
  count = 0;
  ASSERT_EQ(SaveLines(count, none, "2.frm"), 0);
  EXPECT_EQ(s.readFile("2.frm"), "\x1A");
  EXPECT_EQ(count, 0);
}

// Each failure sets the count to 0, so it cannot be taken for a number of lines saved. The
// neighbouring file and directory are checked to be unchanged.
TEST(LineFiles, SaveLinesFailuresKeepTheOldFile) {
  struct Case {
    const char* name;
    int16_t error;
  };
  const Case cases[] = {
      {"", -2},
      {"plain/1.frm", 256 + ENOTDIR},  // even root cannot create beneath a file
      {"missing/1.frm", kNotFound},
      {"adir", 256 + EISDIR},
  };
  for (const Case& c : cases) {
    Session s;
    fs::create_directory("adir");
    s.writeFile("plain", "keep");
    Array<std::string> lines{"new"};
    int32_t count = 0;
    EXPECT_EQ(SaveLines(count, lines, c.name), -1) << c.name;
    EXPECT_EQ(LastError(), c.error) << c.name;
    EXPECT_EQ(count, 0) << c.name;
    EXPECT_EQ(s.readFile("plain"), "keep");
    EXPECT_TRUE(fs::is_directory("adir"));
  }
}

// Root writes whatever the permission bits say: as root the save is made as
// an ordinary user.
TEST(LineFiles, SaveLinesIntoADirectoryWithoutWritePermission) {
  Session s;
  fs::create_directory("ro");
  s.writeFile("ro/1.frm", "old\r\n\x1A");
  ASSERT_EQ(::chmod("ro", 0555), 0);
  // The result and the error are both fetched inside the lambda and handed back as strings, since
  // the save is made under the other user.
  const UnprivilegedRun run = RunAsUnprivilegedUser([] {
    Array<std::string> lines{"new"};
    int32_t count = 0;
    const int result = SaveLines(count, lines, "ro/1.frm");
    return std::vector<std::string>{std::to_string(result), std::to_string(LastError())};
  });
  ::chmod("ro", 0755);
  // The directory is writable again by now, so neither the skip nor a failed assertion below
  // leaves it read-only.
  if (!run.notPossible.empty()) GTEST_SKIP() << run.notPossible;
  ASSERT_EQ(run.failed, "");
  EXPECT_EQ(run.values, (std::vector<std::string>{"-1", std::to_string(256 + EACCES)})) << "result, error";
  EXPECT_EQ(s.readFile("ro/1.frm"), "old\r\n\x1A");
}

// A full disk and an exhausted quota both give error 11, not 256 plus errno, so callers have one
// code to test for.
TEST(LineFiles, SaveLinesOnAFullDiskKeepsTheOldFile) {
  for (int error : {ENOSPC, EDQUOT}) {
    Session s;
    s.writeFile("1.frm", "old text\r\n\x1A");
    Array<std::string> lines{"new text", "more"};
    int32_t count = 2;
    // The failure is armed after the old file has been written; armed earlier, it could strike the
    // fixture instead of the save.
    platform::InjectWriteFailures(1, error);
    EXPECT_EQ(SaveLines(count, lines, "1.frm"), -1);
    EXPECT_EQ(LastError(), 11);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(s.readFile("1.frm"), "old text\r\n\x1A");
    EXPECT_EQ(std::distance(fs::directory_iterator(s.dir()), fs::directory_iterator{}), 1);  // no temporary left
  }
}

// A real full file system: a tiny tmpfs, filled up. Needs mount rights.
TEST(LineFiles, SaveLinesOnARealFullFileSystem) {
  Session s;
  fs::create_directory("small");
  if (::mount("tmpfs", "small", "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here (" << std::strerror(errno)
                 << "); the full disk is covered by the injected failure";
  s.writeFile("small/1.frm", "old text\r\n\x1A");
  // Fill what is left.
  std::string block(4096, 'f');
  // Blocks are added until a write fails. A 64k file system takes about 16 of them, and the bound
  // of 1000 ends the loop if the limit should not hold.
  for (int i = 0; platform::WriteAtAndSync("small/filler", int64_t{i} * 4096, block) == 0 && i < 1000; ++i) {
  }
  // 200 lines of 100 bytes come to 20,401 bytes with line ends and end mark, which is more than
  // any remainder smaller than one 4096-byte block could take.
  Array<std::string> lines(200);
  for (int i = 1; i <= 200; ++i) lines[i] = std::string(100, 'n');
  int32_t count = 0;
  int result = SaveLines(count, lines, "small/1.frm");
  // Error and file content are fetched before the file system is detached, since the file is out
  // of reach afterwards. The checks come after that, so a failing one does not leave it mounted.
  int16_t error = LastError();
  std::string after = s.readFile("small/1.frm");
  ::umount2("small", MNT_DETACH);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(error, 11);
  EXPECT_EQ(after, "old text\r\n\x1A");
}

// Found is -1 and not found is 0, and a plain miss leaves the error at 0. The error is set only
// when the question itself cannot be answered: the name is empty, or the path before the last part
// is missing or not a directory.
TEST(LineFiles, FileExists) {
  Session s;
  s.writeFile("recip.dat", "");
  s.writeFile(".hidden", "");
  s.writeFile("odd[1].txt", "");
  fs::create_directory("dir1");
  fs::create_directory("sub");
  s.writeFile("sub/x.txt", "");
  ASSERT_EQ(::chmod("recip.dat", 0444), 0);  // read-only files count
  struct Case {
    const char* name;
    int result;  // -1: a file matches, 0: none does
    int16_t error = 0;
  };
  const Case cases[] = {
      {.name = "recip.dat", .result = -1},
      {.name = "recip.dat\\", .result = -1},   // one trailing backslash dropped
      {.name = "recip.dat\\\\", .result = 0},  // only one
      {.name = "recip.???", .result = -1},
      {.name = "r*.dat", .result = -1},
      {.name = "*.dat", .result = -1},
      {.name = "*", .result = -1},
      {.name = "recip.da?", .result = -1},
      {.name = "recip.dat?", .result = 0},     // ? needs a character
      {.name = "recip*", .result = -1},
      {.name = "*.xyz", .result = 0},
      {.name = "re*x", .result = 0},
      {.name = ".hidden", .result = -1},       // hidden files count
      {.name = "*den", .result = -1},
      {.name = "odd[1].txt", .result = -1},    // brackets are no wildcards
      {.name = "odd?1?.txt", .result = -1},
      {.name = "dir1", .result = 0},           // directories do not count
      {.name = "dir*", .result = 0},
      {.name = "sub/x.txt", .result = -1},
      {.name = "sub/?.txt", .result = -1},
      {.name = "sub/*.dat", .result = 0},
      {.name = "missing.dat", .result = 0},
      {.name = "", .result = 0, .error = -1},
      {.name = "nosuchdir/x.txt", .result = 0, .error = kNotFound},  // a path that does not exist
      {.name = "nosuchdir/*", .result = 0, .error = kNotFound},
      {.name = "recip.dat/x", .result = 0, .error = 256 + ENOTDIR},
  };
  // The cases only look files up, so they can share one session and one set of files.
  for (const Case& c : cases) {
    // The planted 123 must be gone after each call, so finding a file and missing it both have to
    // clear the error.
    SetLastError(123);
    EXPECT_EQ(FileExists(c.name), c.result) << c.name;
    EXPECT_EQ(LastError(), c.error) << c.name;
  }
}

}  // namespace
