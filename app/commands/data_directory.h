#pragma once
// The data directory: which one is used and why, and how the subcommands
// see it: one program at a time writes in it, files beyond the record limit
// are never written, and the recipient files are settled before a
// subcommand adds to them.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include <unistd.h>

#include <utility>

// ---- Which directory --------------------------------------------------------

// Where the data directory came from, in the order the sources are tried.
enum class DataDirectorySource {
  Option,            // -C DIR
  Environment,       // PENWRIGHT_DIR
  CurrentDirectory,  // the current directory, because it holds user.dat
  UserData,          // $XDG_DATA_HOME/penwright, else ~/.local/share/penwright
};

struct DataDirectory {
  std::string path;  // as given (-C, PENWRIGHT_DIR) or absolute (the user's data directory)
  DataDirectorySource source = DataDirectorySource::CurrentDirectory;
};

// What the choice is made from: the -C value, the environment and whether
// the current directory holds user.dat. Empty strings count as not set.
struct DataDirectoryInputs {
  std::string option = "";
  std::string penwrightDir = "";
  std::string xdgDataHome = "";
  std::string home = "";
  bool currentHoldsSender = false;
};

// The inputs of this process: its environment (HOME falling back to the
// password database) and its current directory.
DataDirectoryInputs CurrentDataDirectoryInputs(const std::string& option);

// The directory the inputs choose; nullopt, with `problem` saying why, when
// it would be the user's data directory and neither XDG_DATA_HOME nor HOME
// names one. A relative XDG_DATA_HOME is ignored, as the base directory
// rules say.
std::optional<DataDirectory> ChooseDataDirectory(const DataDirectoryInputs& in, std::string& problem);

// "/home/ann/letters (from -C)", for --help and check.
std::string DescribeDataDirectory(const DataDirectory& directory);

// Makes the user's data directory (and its missing parents) with mode 0700
// when it does not exist yet; the other sources are used as they are.
// Returns 0 or the errno of the failure.
int MakeDataDirectory(const DataDirectory& directory);

// ---- One program at a time --------------------------------------------------

// An flock on the directory itself, held while this object lives (and
// released by the kernel when the process dies, so no lock is ever stale).
// A program that writes holds it exclusively; the subcommands that only read
// share it, so that while one process holds it exclusively no other process
// reads or writes there, and every temporary file of ours is a leftover.
class DirectoryLock {
 public:
  explicit DirectoryLock(int fd) : fd_(fd) {}
  // A shared lock made exclusive for a moment (to finish what an earlier
  // run left), without waiting: false while another reader holds it too.
  bool makeExclusive();
  // Back to shared.
  void makeShared();
  ~DirectoryLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  DirectoryLock(DirectoryLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  DirectoryLock& operator=(DirectoryLock&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

 private:
  int fd_;
};

// Takes the lock on `directory`. When another process holds it, `message`
// says "directory in use (by process N)" and nullopt is returned; when the
// directory cannot be opened, `message` gives the reason.
std::optional<DirectoryLock> LockDirectory(const std::string& directory, std::string& message, bool& inUse,
                                           bool shared = false);

// ---- Settling the files for a subcommand ------------------------------------

// Before a subcommand reads the data files under a shared lock: what an
// earlier run left unfinished (an import, a deletion, a rewrite, temporary
// files) is finished first, under the lock made exclusive for it, and
// recip.idx is made to agree with recip.dat as at start-up. When that cannot
// be done the subcommand is refused with the reason on `err`, ending in
// "; " + `refusal` ("nothing was exported"). The exit status (0 to go on).
int SettleForReading(DirectoryLock& lock, const std::string& refusal, std::ostream& err);

// Why a data file that exists cannot be used ("not a regular file" for a
// directory, FIFO or device); nullopt when it is a regular file or missing.
std::optional<std::string> UnusableDataFile(const char* name);

// Before a subcommand adds recipients: the program's start-up recovery (an
// interrupted deletion or rewrite finished, leftover temporary files gone),
// then refuses files beyond the record limit or a deletion journal it cannot
// finish, and makes recip.idx agree with recip.dat (each told on `err`). A read-only caller
// (a dry run) changes nothing. `count` receives the number of recipients.
// Returns the exit status (0 to go on).
int PrepareRecipientFiles(bool readOnly, int& count, std::ostream& err);
