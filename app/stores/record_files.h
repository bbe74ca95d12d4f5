#pragma once
// Files of fixed-size records in the current directory: record counts from
// file lengths, reading records blank-padded (never past the end), writing
// one record in place or at the end with a sync, and undoing such a write.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

inline constexpr int16_t kMaxRecordCount = 32767;

// length / recordSize taken to the nearest whole number, an exact half to the
// even neighbour.
int64_t RecordsInLength(int64_t length, int recordSize);
// The same capped at kMaxRecordCount, so the count fits in 16 bits.
int16_t RecordCountOfLength(int64_t length, int recordSize);
// The record count of a file by its length; 0 when it does not exist.
int16_t CountRecords(const std::string& fileName, int recordSize);

// Length in bytes, or -1 when the file does not exist or is not a plain file.
int64_t FileLength(const std::string& fileName);

// A file of more records than a 16-bit count can hold: the records beyond
// 32767 are never shown, and a flow that rewrites the whole file (a deletion,
// an index rebuild, an import) would lose them, so such a flow refuses.
// Returns "<file> holds N records, more than the 32767 the counts allow", or
// an empty text when the file holds no more than that (or is missing).
std::string TooManyRecords(const std::string& fileName, int recordSize);

// Record n (from 1) of a file's bytes, blank-padded where they are short.
std::string RecordAt(std::string_view bytes, int n, int recordSize);
// The same bytes in place, without the padding: short at the end of the
// bytes, empty beyond it (RecordFromBytes reads what is missing as blanks).
std::string_view RecordBytesAt(std::string_view bytes, int n, int recordSize);

// Asks the processor for record n of `bytes` ahead of its use, for a loop
// that reads records out of their order (a run in the order of names).
inline void PrefetchRecord(std::string_view bytes, int n, int recordSize) {
  const std::string_view record = RecordBytesAt(bytes, n, recordSize);
  for (std::size_t at = 0; at < record.size(); at += 64) __builtin_prefetch(record.data() + at);
}

// A record's bytes and back; bytes short of a whole record read as blanks.
template <class Record>
std::string RecordBytes(const Record& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}
template <class Record>
Record RecordFromBytes(std::string_view bytes) {
  Record record;
  if (bytes.size() >= sizeof record) {
    std::memcpy(&record, bytes.data(), sizeof record);
    return record;
  }
  char padded[sizeof(Record)];
  std::memset(padded, ' ', sizeof padded);
  if (!bytes.empty()) std::memcpy(padded, bytes.data(), bytes.size());
  std::memcpy(&record, padded, sizeof record);
  return record;
}

// Reads records 1..count into `out` (count * recordSize bytes); whatever lies
// beyond the end of the file reads as blanks. 0 or errno.
int ReadRecords(const std::string& fileName, int recordSize, int count, std::string& out);
// Reads record n (from 1) the same way.
int ReadRecord(const std::string& fileName, int recordSize, int n, std::string& out);

// Writes `bytes` as record n and syncs. A file shorter than the record's
// offset is first filled up with blanks, so a short last record keeps reading
// as it did. Creates the file when missing. 0 or errno.
int WriteRecord(const std::string& fileName, int recordSize, int n, std::string_view bytes);

// What a file looked like before WriteRecord, so a failed pair of writes can
// be taken back.
struct RecordSnapshot {
  std::string fileName;
  int recordSize = 0;
  int n = 0;
  int64_t length = -1;  // -1: the file did not exist
  std::string record;   // record n as it was (the part inside the file)
};
RecordSnapshot TakeSnapshot(const std::string& fileName, int recordSize, int n);
// Puts record n and the file's length back as they were (removes a file that
// did not exist). Best effort: there is nothing more to do if this fails too.
void RestoreSnapshot(const RecordSnapshot& snapshot);

// WriteRecord that leaves the file as it was when it fails (a write cut
// short by a full disk included). 0 or errno.
int WriteRecordOrUndo(const std::string& fileName, int recordSize, int n, std::string_view bytes);
