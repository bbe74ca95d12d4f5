#include "platform/safe_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "tests/support/session.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Session;

// Counts every entry, so a leftover temporary shows.
int EntriesIn(const fs::path& dir) {
  int n = 0;
  // The iterator leaves out "." and ".." and does not descend, so a directory holding one file
  // counts as 1.
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
  return n;
}

TEST(SafeFile, ReplaceWritesNewContentAndLeavesNoTemporary) {
  Session s;
  ASSERT_EQ(platform::ReplaceFileAtomically("a.txt", "first"), 0);
  ASSERT_EQ(platform::ReplaceFileAtomically("a.txt", "second, longer"), 0);
  EXPECT_EQ(s.readFile("a.txt"), "second, longer");
  // Empty content is a normal replacement, not a deletion: the file must remain with length zero.
  ASSERT_EQ(platform::ReplaceFileAtomically("a.txt", ""), 0);
  EXPECT_EQ(s.readFile("a.txt"), "");
  EXPECT_TRUE(s.fileExists("a.txt"));
  EXPECT_EQ(EntriesIn(s.dir()), 1);
}

TEST(SafeFile, ReplaceKeepsPermissionBitsOfTheOldFile) {
  Session s;
  s.writeFile("p.txt", "old");
  // 0640 differs from the usual modes of new files, 0644 and 0600, so it can only survive if the
  // replacement takes it over from the old file.
  ASSERT_EQ(::chmod("p.txt", 0640), 0);
  ASSERT_EQ(platform::ReplaceFileAtomically("p.txt", "new"), 0);
  struct stat st{};
  ASSERT_EQ(::stat("p.txt", &st), 0);
  // The mask drops the file type, which st_mode holds along with the permission bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Every injected failure point (first write, the file's fsync) leaves the
// old content and no temporary behind.
TEST(SafeFile, InjectedFailuresLeaveTheOldFileIntact) {
  struct Case {
    int failures;  // write and fsync calls that fail in a row
    int error;
  };
  // With a single failure a second attempt would succeed, so expecting the error shows that the
  // call reports it and does not quietly retry. Five in a row check that cleaning up still works
  // while writes keep failing.
  for (Case c : {Case{.failures = 1, .error = ENOSPC}, Case{.failures = 1, .error = EIO},
                 Case{.failures = 5, .error = ENOSPC}}) {
    Session s;
    s.writeFile("keep.txt", "old content");
    platform::InjectWriteFailures(c.failures, c.error);
    EXPECT_EQ(platform::ReplaceFileAtomically("keep.txt", "new content"), c.error);
    EXPECT_EQ(s.readFile("keep.txt"), "old content");
    EXPECT_EQ(EntriesIn(s.dir()), 1);
  }
}

TEST(SafeFile, ClearedInjectionLetsWritesThrough) {
  Session s;
  platform::InjectWriteFailures(3, ENOSPC);
  // A new injection replaces the count and does not add to it, so 0 disarms the three failures set
  // above.
  platform::InjectWriteFailures(0, 0);
  EXPECT_EQ(platform::ReplaceFileAtomically("f.txt", "new"), 0);
  EXPECT_EQ(s.readFile("f.txt"), "new");
}

TEST(SafeFile, ReplaceRefusesWhereItCannotWrite) {
  Session s;
  s.writeFile("plain", "x");
  fs::create_directory("dir");
  EXPECT_EQ(platform::ReplaceFileAtomically("plain/inside.txt", "y"), ENOTDIR);  // root ignores modes, not this
  EXPECT_EQ(platform::ReplaceFileAtomically("missing/inside.txt", "y"), ENOENT);
  // An existing directory must be refused and stay a directory, which is checked below.
  EXPECT_EQ(platform::ReplaceFileAtomically("dir", "y"), EISDIR);
  EXPECT_EQ(platform::ReplaceFileAtomically("", "y"), ENOENT);
  EXPECT_TRUE(fs::is_directory("dir"));
  EXPECT_EQ(s.readFile("plain"), "x");
}


// Content written piece by piece replaces the old file only at commit: until
// then, and for ever when the writer is given up, the old file stands and no
// temporary stays. The old file's permission bits are kept; a FIFO or a
// directory is never replaced.
TEST(SafeFile, AWriterInPiecesReplacesTheFileOnlyAtCommit) {
  Session s;
  s.writeFile("doc.pdf", "old");
  ASSERT_EQ(::chmod("doc.pdf", 0640), 0);
  {
    platform::AtomicFileWriter writer;
    ASSERT_EQ(writer.open("doc.pdf"), 0);
    ASSERT_EQ(writer.write("new "), 0);
    ASSERT_EQ(writer.write("content"), 0);
    EXPECT_EQ(s.readFile("doc.pdf"), "old");
    EXPECT_EQ(EntriesIn(s.dir()), 2) << "the temporary beside it";
  }
  EXPECT_EQ(s.readFile("doc.pdf"), "old");
  EXPECT_EQ(EntriesIn(s.dir()), 1);
  platform::AtomicFileWriter writer;
  ASSERT_EQ(writer.open("doc.pdf"), 0);
  ASSERT_EQ(writer.write("new content"), 0);
  ASSERT_EQ(writer.commit(), 0);
  EXPECT_EQ(s.readFile("doc.pdf"), "new content");
  struct stat st{};
  ASSERT_EQ(::stat("doc.pdf", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(EntriesIn(s.dir()), 1);
  // A failed write or sync: the old file stays, the temporary goes at commit or when given up.
  for (const platform::FileOp failing : {platform::FileOp::Write, platform::FileOp::Sync, platform::FileOp::Rename}) {
    platform::SetFileFaultHook([failing](platform::FileOp op, const std::string&) { return op == failing ? EIO : 0; });
    platform::AtomicFileWriter w;
    ASSERT_EQ(w.open("doc.pdf"), 0);
    const int written = w.write("other");
    EXPECT_EQ(written == 0 ? w.commit() : written, EIO) << platform::FileOpName(failing);
    platform::SetFileFaultHook({});
    EXPECT_EQ(s.readFile("doc.pdf"), "new content");
  }
  EXPECT_EQ(EntriesIn(s.dir()), 1);
  ASSERT_EQ(::mkfifo("pipe", 0600), 0);
  fs::create_directory("dir");
  EXPECT_EQ(platform::AtomicFileWriter().open("pipe"), platform::kNotRegularFile);
  EXPECT_EQ(platform::AtomicFileWriter().open("dir"), EISDIR);
  EXPECT_EQ(platform::AtomicFileWriter().open("missing/doc.pdf"), ENOENT);
}

TEST(SafeFile, WriteAtCreatesExtendsAndOverwrites) {
  Session s;
  // The steps give "AAAA", "AAAABB", "AcAABB", then a "D" at offset 8. Bytes 6 and 7 were never
  // written and read as zeros.
  ASSERT_EQ(platform::WriteAtAndSync("r.dat", 0, "AAAA"), 0);
  ASSERT_EQ(platform::WriteAtAndSync("r.dat", 4, "BB"), 0);
  ASSERT_EQ(platform::WriteAtAndSync("r.dat", 1, "c"), 0);
  ASSERT_EQ(platform::WriteAtAndSync("r.dat", 8, "D"), 0);
  // The length is given because a plain literal would end at the first zero byte.
  EXPECT_EQ(s.readFile("r.dat"), std::string("AcAABB\0\0D", 9));
  platform::InjectWriteFailures(1, ENOSPC);
  EXPECT_EQ(platform::WriteAtAndSync("r.dat", 0, "Z"), ENOSPC);
  // The one injected failure was spent on the call before, so this error comes from the negative
  // offset itself.
  EXPECT_EQ(platform::WriteAtAndSync("r.dat", -1, "Z"), EINVAL);
}

// A file-size limit cuts the write short after part of the record, as a
// full disk does; the file keeps its old length and content.
TEST(SafeFile, WriteAtCutShortLeavesNoPartialRecord) {
  Session s;
  s.writeFile("r.dat", std::string(900, 'r'));
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // Only the soft limit is lowered, since a process without privileges could not raise the hard
  // limit again. Appending 200 bytes at 900 would reach 1100, so just 100 of them fit.
  small.rlim_cur = 1000;
  // Passing the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
  // write fail with EFBIG instead.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const int appended = platform::WriteAtAndSync("r.dat", 900, std::string(200, 'n'));
  // Here the call creates the file itself, so undoing the 1000 bytes that fit means removing it,
  // not cutting it back to an old length.
  const int created = platform::WriteAtAndSync("new.dat", 0, std::string(1200, 'n'));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  // Limit and handler are restored before the checks, so that neither can disturb the files and
  // output that follow.
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(appended, EFBIG);
  EXPECT_EQ(s.readFile("r.dat"), std::string(900, 'r'));
  EXPECT_EQ(created, EFBIG);
  EXPECT_FALSE(s.fileExists("new.dat"));
}

TEST(SafeFile, ReadWholeFile) {
  Session s;
  std::string big(200000, 'q');
  // A zero byte in the middle must not end the content.
  big[123456] = '\0';
  s.writeFile("big", big);
  // Old content must be replaced on success, not appended to, and cleared on failure, as the
  // missing file shows below.
  std::string out = "stale";
  ASSERT_EQ(platform::ReadWholeFile("big", out), 0);
  EXPECT_EQ(out, big);
  EXPECT_EQ(platform::ReadWholeFile("nothing", out), ENOENT);
  EXPECT_EQ(out, "");
  fs::create_directory("d");
  EXPECT_EQ(platform::ReadWholeFile("d", out), EISDIR);
}

// A FIFO, a device or a link to one under a data file's name is refused at
// once by every way in (never waited on, never written to, never replaced),
// and left as it was.
TEST(SafeFile, OnlyRegularFilesAreDataFiles) {
  Session s;
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  fs::create_symlink("/dev/tty", "tty.lnk");
  fs::create_symlink("/dev/zero", "zero.lnk");
  fs::create_symlink("fifo", "fifo.lnk");
  const char* names[] = {"fifo", "tty.lnk", "zero.lnk", "fifo.lnk", "/dev/full", "/dev/null"};
  for (const char* name : names) {
    auto calls = std::async(std::launch::async, [name] {
      std::string out = "stale";
      int fd = -1;
      const int read = platform::ReadWholeFile(name, out);
      // The values in braces are evaluated left to right, so each fd is read after the open before
      // it. Ordinary function arguments would not guarantee that.
      return std::vector<int>{read, out.empty() ? 0 : 1, platform::OpenDataFile(name, O_RDONLY, fd), fd,
                              platform::OpenDataFile(name, O_WRONLY | O_CREAT, fd), fd,
                              platform::WriteAtAndSync(name, 0, "x"), platform::ReplaceFileAtomically(name, "x")};
    });
    // Without the release below, get() would wait forever on a blocked call.
    if (calls.wait_for(std::chrono::seconds(2)) == std::future_status::timeout) {
      ADD_FAILURE() << name << ": blocked";
      ::close(::open("fifo", O_WRONLY | O_NONBLOCK));  // lets a blocked reader go
    }
    const int k = platform::kNotRegularFile;
    // Each call must return the special code, the stale string must have been emptied (0), and fd
    // must still be -1 after both opens.
    EXPECT_EQ(calls.get(), (std::vector<int>{k, 0, k, -1, k, -1, k, k})) << name;
  }
  EXPECT_TRUE(fs::is_fifo("fifo"));
  EXPECT_TRUE(fs::is_symlink("tty.lnk"));
  // The FIFO and the three links are all that the directory may hold.
  EXPECT_EQ(EntriesIn(s.dir()), 4) << "no temporary left";
}

TEST(SafeFile, NothingIsCreatedThroughADanglingLink) {
  Session s;
  fs::create_directory("elsewhere");
  fs::create_symlink("elsewhere/new.dat", "link.dat");
  int fd = -1;
  // A plain open with O_CREAT would follow the link and create its target; here it must fail as
  // for a missing file.
  EXPECT_EQ(platform::OpenDataFile("link.dat", O_WRONLY | O_CREAT, fd), ENOENT);
  EXPECT_EQ(platform::WriteAtAndSync("link.dat", 0, "x"), ENOENT);
  EXPECT_EQ(platform::ReplaceFileAtomically("link.dat", "x"), ENOENT);
  EXPECT_FALSE(fs::exists("elsewhere/new.dat"));
  EXPECT_TRUE(fs::is_symlink("link.dat")) << "the link stays";
  // A link to a regular file is used as the file it names.
  s.writeFile("elsewhere/real.dat", "abc");
  fs::create_symlink("elsewhere/real.dat", "real.lnk");
  std::string out;
  EXPECT_EQ(platform::ReadWholeFile("real.lnk", out), 0);
  EXPECT_EQ(out, "abc");
  ASSERT_EQ(platform::OpenDataFile("real.lnk", O_RDONLY, fd), 0);
  // Opening must not block on a FIFO, yet the caller of a regular file must not inherit
  // O_NONBLOCK.
  EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "handed back in blocking mode";
  ::close(fd);
}

// What a deletion asks before it renames: whether a name is taken, and
// whether a rename stopped half way left one file under both names.
TEST(SafeFile, TakenNamesAndOneFileUnderTwoNames) {
  Session s;
  s.writeFile("a.dat", "x");
  s.writeFile("copy.dat", "x");
  fs::create_hard_link("a.dat", "hard.dat");
  fs::create_symlink("a.dat", "soft.lnk");
  fs::create_symlink("missing.dat", "dangling.lnk");
  fs::create_directory("dir");
  // A dangling link also takes its name, so the check must look at the link itself and not at its
  // target.
  for (const char* taken : {"a.dat", "hard.dat", "soft.lnk", "dangling.lnk", "dir"})
    EXPECT_TRUE(platform::NameExists(taken)) << taken;
  EXPECT_FALSE(platform::NameExists("missing.dat"));
  EXPECT_TRUE(platform::SameFile("a.dat", "a.dat"));
  EXPECT_TRUE(platform::SameFile("a.dat", "hard.dat"));
  // Equal content does not count; only two names of one file do, as the hard link shows.
  EXPECT_FALSE(platform::SameFile("a.dat", "copy.dat"));
  EXPECT_FALSE(platform::SameFile("a.dat", "soft.lnk")) << "a symbolic link is a name of its own";
  // Two missing names are not one file, even when they are spelled the same.
  EXPECT_FALSE(platform::SameFile("missing.dat", "missing.dat"));
}

TEST(SafeFile, PlainFileNames) {
  struct Case {
    std::string_view name;
    bool plain;
  };
  // A leading dot is fine, but "." and ".." are not names of files. Backslash and colon are
  // refused although POSIX allows them. The last name carries its length so that its zero byte is
  // part of it.
  const Case cases[] = {
      {"1.frm", true},      {"letter.idx", true}, {".hidden", true}, {"a b", true},
      {"", false},          {".", false},         {"..", false},     {"../x", false},
      {"/etc/passwd", false}, {"dir/x", false},   {"a\\b", false},   {"c:x", false},
      {"lpt1:", false},     {std::string_view("a\0b", 3), false},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::IsPlainFileName(c.name), c.plain) << c.name;
}

}  // namespace
