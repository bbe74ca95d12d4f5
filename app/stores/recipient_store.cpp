#include "app/stores/recipient_store.h"

#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "app/stores/record_files.h"
#include "platform/safe_file.h"

std::string PersonBytes(const PersonRecord& record) { return RecordBytes(record); }

PersonRecord PersonFromBytes(std::string_view bytes) { return RecordFromBytes<PersonRecord>(bytes); }

namespace {

bool RewriteNoted() {
  struct stat st{};
  return ::lstat(kRewriteNoteFile, &st) == 0 && S_ISREG(st.st_mode);
}

void ForgetRewrite() {
  if (platform::RemoveFile(kRewriteNoteFile) == 0) platform::SyncDirectory(".");
}

}  // namespace

FileOutcome WriteRecipient(const AppState& app, int n) {
  const bool inPlace = n <= RecordCountOfLength(FileLength(kRecipientFile), kPersonRecordSize);
  if (inPlace)
    if (int e = platform::ReplaceFileAtomically(kRewriteNoteFile, std::to_string(n) + "\n")) return {e, kRewriteNoteFile};
  const FileOutcome outcome = WriteRecipientRecords(n, PersonBytes(app.recipient), FieldText(app.recipientIndex.name));
  if (inPlace) ForgetRewrite();
  return outcome;
}

FileOutcome WriteRecipientRecords(int n, std::string_view data, std::string_view index,
                                  const std::function<FileOutcome()>& settle) {
  const RecordSnapshot oldData = TakeSnapshot(kRecipientFile, kPersonRecordSize, n);
  const RecordSnapshot oldIndex = TakeSnapshot(kRecipientIndexFile, kRecipientIndexRecordSize, n);
  auto undo = [&](bool indexWritten, FileOutcome failure) {
    if (indexWritten) RestoreSnapshot(oldIndex);
    RestoreSnapshot(oldData);
    return failure;
  };
  if (int e = WriteRecord(kRecipientFile, kPersonRecordSize, n, data)) return undo(false, {e, kRecipientFile});
  if (int e = WriteRecord(kRecipientIndexFile, kRecipientIndexRecordSize, n, index))
    return undo(true, {e, kRecipientIndexFile});
  if (settle)
    if (FileOutcome settled = settle(); !settled.ok()) return undo(true, std::move(settled));
  return {};
}

FileOutcome ReadRecipient(AppState& app, int n) {
  std::string bytes;
  if (int e = ReadRecord(kRecipientFile, kPersonRecordSize, n, bytes)) return {e, kRecipientFile};
  app.recipient = PersonFromBytes(bytes);
  return {};
}

FileOutcome CheckRecipientIndex(int count, bool& rebuilt) {
  rebuilt = false;
  struct stat st{};
  if (::lstat(kRecipientFile, &st) != 0 && errno == ENOENT) return {};  // no recipients: nothing to match
  // recip.dat must be readable even when the lengths agree: a FIFO, a
  // directory or a dangling link under its name is reported, not taken for
  // an empty file.
  if (int e = platform::CheckDataFile(kRecipientFile)) return {e, kRecipientFile};
  const int64_t dataLength = FileLength(kRecipientFile);
  const int64_t indexLength = FileLength(kRecipientIndexFile);
  if (RecordsInLength(dataLength, kPersonRecordSize) > kMaxRecordCount ||
      RecordsInLength(indexLength, kRecipientIndexRecordSize) > kMaxRecordCount)
    return {};  // reported at start-up; rebuilding would drop records
  const int64_t expectedLength = static_cast<int64_t>(count) * kRecipientIndexRecordSize;
  const bool rewriteCut = RewriteNoted();
  if (indexLength == expectedLength && !rewriteCut) return {};
  if (indexLength < 0 && ::lstat(kRecipientIndexFile, &st) == 0)
    return {S_ISDIR(st.st_mode) ? EISDIR : platform::kNotRegularFile, kRecipientIndexFile};

  // The lengths disagree, or a rewrite was cut short: rebuild from
  // recip.dat, and only from all of it.
  std::string data;
  if (int e = platform::ReadWholeFile(kRecipientFile, data)) return {e, kRecipientFile};
  if (RecordCountOfLength(static_cast<int64_t>(data.size()), kPersonRecordSize) != count)
    return {EAGAIN, kRecipientFile};  // changed since it was counted: leave both alone
  std::string expected;
  expected.reserve(static_cast<std::size_t>(expectedLength));
  for (int k = 1; k <= count; ++k) expected += RecordAt(data, k, kPersonRecordSize).substr(0, kRecipientIndexRecordSize);
  if (indexLength < 0 && count == 0) return {};  // nothing to index, and no file is created for it
  std::string index;
  if (rewriteCut && platform::ReadWholeFile(kRecipientIndexFile, index) == 0 && index == expected) {
    ForgetRewrite();  // the rewrite was whole after all
    return {};
  }
  if (int e = platform::ReplaceFileAtomically(kRecipientIndexFile, expected)) return {e, kRecipientIndexFile};
  if (rewriteCut) ForgetRewrite();
  rebuilt = true;
  return {};
}
