/*
 * Treats a file as a run of equal-sized records numbered from 1, record n starting at byte (n - 1)
 * * recordSize. Counts come from the file length alone, and reads fill whatever the file lacks
 * with blanks. Writes go to the record's offset or extend the file. A snapshot has to be taken
 * before the write it may have to undo, since restoring relies on the old bytes and the old
 * length.
 */
#include "app/stores/record_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/safe_file.h"

namespace {

// Reads up to `size` bytes at `offset`; stops early at the end of the file.
int ReadAt(const std::string& fileName, int64_t offset, std::size_t size, std::string& out) {
  out.clear();
  int fd = -1;
  if (int e = platform::OpenDataFile(fileName, O_RDONLY, fd)) return e;
  out.resize(size);
  std::size_t done = 0;
  int error = 0;
  while (done < size) {
    // pread may deliver fewer bytes than asked, so the loop goes on from `done` until the size is
    // reached or the file ends.
    ssize_t n = ::pread(fd, out.data() + done, size - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // A failed read hands back nothing rather than a partial text; at the end of the file the bytes
  // found are kept, and the callers pad them.
  out.resize(error == 0 ? done : 0);
  return error;
}

}  // namespace

std::string RecordAt(std::string_view bytes, int n, int recordSize) {
  std::string record(RecordBytesAt(bytes, n, recordSize));
  record.resize(static_cast<std::size_t>(recordSize), ' ');
  return record;
}

std::string_view RecordBytesAt(std::string_view bytes, int n, int recordSize) {
  const auto size = static_cast<std::size_t>(recordSize);
  const std::size_t offset = static_cast<std::size_t>(n - 1) * size;
  // For n = 0 the unsigned offset wraps round, so n is tested before the offset is trusted. With
  // 130 bytes and a record size of 62, record 3 is the six bytes from 124 on.
  return n >= 1 && offset < bytes.size() ? bytes.substr(offset, size) : std::string_view();
}

int64_t RecordsInLength(int64_t length, int recordSize) {
  if (length <= 0 || recordSize <= 0) return 0;
  int64_t count = length / recordSize;
  const int64_t twiceRest = 2 * (length % recordSize);
  // With a record size of 62, 93 bytes are one and a half records and count as 2, while 155 bytes
  // are two and a half and also count as 2.
  if (twiceRest > recordSize || (twiceRest == recordSize && count % 2 == 1)) ++count;
  return count;
}

int16_t RecordCountOfLength(int64_t length, int recordSize) {
  // The cap comes before the narrowing, as a count such as 40,000 would not fit in 16 bits.
  return static_cast<int16_t>(std::min<int64_t>(RecordsInLength(length, recordSize), kMaxRecordCount));
}

std::string TooManyRecords(const std::string& fileName, int recordSize) {
  const int64_t records = RecordsInLength(FileLength(fileName), recordSize);
  if (records <= kMaxRecordCount) return {};
  return fileName + " holds " + std::to_string(records) + " records, more than the " +
         std::to_string(kMaxRecordCount) + " the counts allow";
}

int64_t FileLength(const std::string& fileName) {
  struct stat st{};
  // stat follows symbolic links, so a link to a regular file gives the length of its target.
  if (::stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

int16_t CountRecords(const std::string& fileName, int recordSize) {
  return RecordCountOfLength(FileLength(fileName), recordSize);  // -1 when missing: 0
}

int ReadRecords(const std::string& fileName, int recordSize, int count, std::string& out) {
  const auto size = static_cast<std::size_t>(std::max(count, 0)) * static_cast<std::size_t>(recordSize);
  int error = ReadAt(fileName, 0, size, out);
  if (error != 0) return error;
  out.resize(size, ' ');
  return 0;
}

// A record wholly past the end reads as all blanks and returns 0, so success does not show that
// the record exists. A missing file is still an error from the open.
int ReadRecord(const std::string& fileName, int recordSize, int n, std::string& out) {
  const auto size = static_cast<std::size_t>(recordSize);
  int error = ReadAt(fileName, static_cast<int64_t>(n - 1) * recordSize, size, out);
  if (error != 0) return error;
  out.resize(size, ' ');
  return 0;
}

int WriteRecord(const std::string& fileName, int recordSize, int n, std::string_view bytes) {
  const int64_t offset = static_cast<int64_t>(n - 1) * recordSize;
  const int64_t length = std::max<int64_t>(FileLength(fileName), 0);
  // Equality is the plain append: the new record starts exactly where the file ends.
  if (length >= offset) return platform::WriteAtAndSync(fileName, offset, bytes);
  // With a record size of 62 and a file of 100 bytes, record 3 starts at 124, so 24 blanks go in
  // front of it and the whole is written at 100.
  std::string padded(static_cast<std::size_t>(offset - length), ' ');
  padded.append(bytes);
  return platform::WriteAtAndSync(fileName, length, padded);
}

RecordSnapshot TakeSnapshot(const std::string& fileName, int recordSize, int n) {
  RecordSnapshot snapshot{fileName, recordSize, n, FileLength(fileName), {}};
  if (snapshot.length > 0) {
    const int64_t offset = static_cast<int64_t>(n - 1) * recordSize;
    if (snapshot.length > offset) {
      // The last record may be short: in a file of 100 bytes with a record size of 62, record 2
      // has only 38 bytes to save.
      const auto inside = static_cast<std::size_t>(std::min<int64_t>(recordSize, snapshot.length - offset));
      if (ReadAt(fileName, offset, inside, snapshot.record) != 0) snapshot.record.clear();
    }
  }
  return snapshot;
}

void RestoreSnapshot(const RecordSnapshot& snapshot) {
  if (snapshot.length < 0) {
    platform::RemoveFile(snapshot.fileName);
    return;
  }
  // The record is empty when it began at or past the old end; then cutting the file back to its
  // old length is all the undoing needed.
  if (!snapshot.record.empty())
    platform::WriteAtAndSync(snapshot.fileName, static_cast<int64_t>(snapshot.n - 1) * snapshot.recordSize,
                             snapshot.record);
  if (FileLength(snapshot.fileName) > snapshot.length) platform::TruncateAndSync(snapshot.fileName, snapshot.length);
}

int WriteRecordOrUndo(const std::string& fileName, int recordSize, int n, std::string_view bytes) {
  const RecordSnapshot before = TakeSnapshot(fileName, recordSize, n);
  const int error = WriteRecord(fileName, recordSize, n, bytes);
  // The caller gets the error of the write; whether the restoring worked is not reported.
  if (error != 0) RestoreSnapshot(before);
  return error;
}
