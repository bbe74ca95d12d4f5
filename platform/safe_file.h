#pragma once
// Files that survive a crash, a kill or a full disk: every replacement of a
// file's content is atomic, every in-place write is synced. The functions
// return 0 or the errno of the call that failed.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The layer's own error number for a data file's name that holds a FIFO, a
// device or a socket: beyond the system's errno values, and small enough
// that 256 plus it still fits the services' 16-bit error word.
inline constexpr int kNotRegularFile = 4000;

// Opens a data file without ever waiting: only a regular file is opened (a
// symbolic link is followed to what it names). A directory gives EISDIR, a
// FIFO, device or socket kNotRegularFile, before any open() that could block
// or wake a device. `flags` are open()'s; with O_CREAT a missing file is
// created (mode 0666 less the umask), but never through a dangling symbolic
// link (ENOENT). The descriptor comes back in blocking
// mode. 0 or the error, with fd -1.
int OpenDataFile(const std::string& path, int flags, int& fd);

// What OpenDataFile would say about opening the file for reading, without
// opening it: 0, EISDIR, kNotRegularFile, or the errno of stat or access.
int CheckDataFile(const std::string& path);

// Replaces the file's whole content atomically: a temporary file in the same
// directory is written, flushed and fsynced, renamed over the old one, and the
// directory is fsynced. On a failure up to the rename the old file is
// untouched and the temporary removed; a failure of the directory fsync after
// it is returned with the new content already in place (only its durability
// is in doubt). A new file gets mode 0666 less the umask; an existing
// file keeps its permission bits. A FIFO or device is never replaced
// (kNotRegularFile), nor a dangling symbolic link (ENOENT).
int ReplaceFileAtomically(const std::string& path, std::string_view bytes);

// Writes bytes at a byte offset (creating the file if missing, extending it
// as needed) and fsyncs the file. On failure a file keeps its old length (a
// file this call created is removed), so no partial record is left appended.
int WriteAtAndSync(const std::string& path, int64_t offset, std::string_view bytes);

// No file of more bytes than this is read whole: a sparse file of any
// length, or one grown out of all measure, gives EFBIG before anything is
// held in memory.
inline constexpr int64_t kReadWholeLimit = int64_t{1} << 30;

// Reads a whole file into out (out is emptied first). Only regular files
// are read: a directory gives EISDIR, a FIFO or device kNotRegularFile, at
// once; a file longer than `limit` bytes EFBIG.
int ReadWholeFile(const std::string& path, std::string& out, int64_t limit = kReadWholeLimit);

// Test hook: the next `count` write and fsync calls of this layer fail with
// `error` (ENOSPC simulates a full disk); 0 clears it. Belongs to the
// installed PC, so each test starts without failures; without an installed
// PC nothing is injected.
void InjectWriteFailures(int count, int error);

// The calls of this layer that change or open a file or directory; each goes
// past the fault hook first.
enum class FileOp { Open, Write, Sync, Rename, Unlink, Truncate };
const char* FileOpName(FileOp op);

// Test hook: runs before every FileOp of this layer with the path it acts
// on. It returns 0 to let the call run, or an errno that the call then fails
// with instead. A hook that throws stops its caller dead at that point, as a
// kill would: neither the call nor any clean-up after it runs. Belongs to the
// installed PC, like InjectWriteFailures; an empty function removes it.
void SetFileFaultHook(std::function<int(FileOp op, const std::string& path)> hook);

// Removes a file; a file that is already missing is no error.
int RemoveFile(const std::string& path);
// Renames, replacing whatever `to` names.
int RenameFile(const std::string& from, const std::string& to);
// Renames without ever replacing a file: EEXIST when `to` exists.
int RenameFileNoReplace(const std::string& from, const std::string& to);
// Makes the directory's entries (a rename, a new or removed file) durable.
// Some file systems cannot sync a directory (EINVAL): that counts as done.
int SyncDirectory(const std::string& dir);
// Cuts a file to `length` bytes and fsyncs it.
int TruncateAndSync(const std::string& path, int64_t length);

// Whether the name is taken: by a file of any kind, a dangling symbolic link
// included (no link is followed).
bool NameExists(const std::string& path);
// Whether two names are one file: the same name, or two hard links (as a
// rename without replacing leaves for a moment where it links first).
// Symbolic links are not followed.
bool SameFile(const std::string& a, const std::string& b);

// The temporary file of an atomic replacement: ".NAME.PID.N.tmp" beside NAME.
bool IsTemporaryFileName(std::string_view name);
// Removes from `dir` every regular file of that pattern (and starting with
// `prefix`) that no running program is still writing: its PID is this
// process's (nothing of ours is being written when this runs) or no
// process's; with `noOtherWriter` (the caller holds the directory's lock
// exclusively, so no other writer exists) every one. Symbolic links and
// anything else of the name are left alone. Returns the names removed.
std::vector<std::string> RemoveLeftoverTemporaries(const std::string& dir, bool noOtherWriter = false,
                                                   const std::string& prefix = "");
// Removes the temporaries that writers now gone left beside `path`.
std::vector<std::string> RemoveLeftoversOf(const std::string& path);

// A file's new content written piece by piece, for content too large to
// hold at once: the pieces go to a temporary file beside it (through the
// fault hook, as every write of this layer), and commit() renames it over
// the file as ReplaceFileAtomically does. Until then the old file is
// untouched; a writer given up without commit() removes its temporary, and
// so does an ending signal (INT, TERM, HUP, QUIT) in a program that has no
// handlers of its own for it.
class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // Starts the new content of `path`: 0 or the error (the file's kind as
  // for ReplaceFileAtomically, or why the temporary cannot be made).
  int open(const std::string& path);
  // Appends; 0 or the error, after which only the destructor is of use.
  int write(std::string_view bytes);
  // Syncs, renames into place and syncs the directory: 0 or the error (the
  // temporary is removed on a failure up to the rename).
  int commit();
  bool isOpen() const { return fd_ >= 0; }

 private:
  void abandon();

  std::string path_;
  std::string tmpName_;
  int fd_ = -1;
  int slot_ = -1;  // where the signal handler finds tmpName_
};

// True for a plain file name of the current directory: not empty, not "." or
// "..", and no '/', '\\', ':' (drive or device form) or NUL byte.
bool IsPlainFileName(std::string_view name);

}  // namespace platform
