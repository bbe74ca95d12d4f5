// The file side of the recipient store: recip.dat and recip.idx.
#include <cerrno>

#include "app/recipients.h"
#include "platform/safe_file.h"

std::string PersonBytes(const PersonRecord& record) { return RecordBytes(record); }

PersonRecord PersonFromBytes(std::string_view bytes) { return RecordFromBytes<PersonRecord>(bytes); }

FileOutcome WriteRecipient(const AppState& app, int n) {
  // Taken before either write, so a failure at the index can still put recip.dat back and the two
  // files stay in step.
  const RecordSnapshot oldData = TakeSnapshot(kRecipientFile, kPersonRecordSize, n);
  if (int e = WriteRecord(kRecipientFile, kPersonRecordSize, n, PersonBytes(app.recipient))) {
    RestoreSnapshot(oldData);
    return {e, kRecipientFile};
  }
  if (int e = WriteRecordOrUndo(kRecipientIndexFile, kRecipientIndexRecordSize, n, FieldText(app.recipientIndex.name))) {
    RestoreSnapshot(oldData);
    return {e, kRecipientIndexFile};
  }
  return {};
}

FileOutcome ReadRecipient(AppState& app, int n) {
  std::string bytes;
  if (int e = ReadRecord(kRecipientFile, kPersonRecordSize, n, bytes)) return {e, kRecipientFile};
  // Reached only after a good read: on failure app.recipient keeps what it held.
  app.recipient = PersonFromBytes(bytes);
  return {};
}

FileOutcome CheckRecipientIndex(int count, bool& rebuilt) {
  rebuilt = false;
  std::string data;
  // With a count of 0 recip.dat is not read and the expected index is empty, so an index that
  // still holds bytes is replaced by an empty one.
  if (count > 0) {
    if (int e = ReadRecords(kRecipientFile, kPersonRecordSize, count, data)) return {e, kRecipientFile};
  }
  std::string expected;
  expected.reserve(static_cast<std::size_t>(count) * kRecipientIndexRecordSize);
  // An index record is the leading bytes of its person record: with 196-byte records, k = 2 copies
  // from byte 392.
  for (int k = 0; k < count; ++k)
    expected.append(data, static_cast<std::size_t>(k) * kPersonRecordSize, kRecipientIndexRecordSize);

  std::string present;
  int e = platform::ReadWholeFile(kRecipientIndexFile, present);
  if (e == ENOENT && count == 0) return {};  // first run: nothing to check
  // The comparison is byte for byte, so one changed name in a file of the right length also leads
  // to a rebuild.
  if (e == 0 && present == expected) return {};
  // Missing, unreadable, short, long or different: the names in recip.dat win.
  if (int w = platform::ReplaceFileAtomically(kRecipientIndexFile, expected)) return {w, kRecipientIndexFile};
  // Set only once the new index is in place; a failed replacement returns with it false.
  rebuilt = true;
  return {};
}
