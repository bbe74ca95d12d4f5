/*
 * Moves the sender's person record between memory and its file; a nonzero error number comes back
 * paired with the file name, success as a default FileOutcome.
 */
#include "app/stores/sender_store.h"

#include <string>

#include "app/stores/recipient_store.h"
#include "app/stores/record_files.h"
#include "platform/safe_file.h"

FileOutcome ReadSender(PersonRecord& sender) {
  std::string bytes;
  if (int e = ReadRecord(kSenderFile, kPersonRecordSize, 1, bytes)) return {e, kSenderFile};
  sender = PersonFromBytes(bytes);
  return {};
}

FileOutcome WriteSender(const AppState& app) {
  if (int e = platform::ReplaceFileAtomically(kSenderFile, PersonBytes(app.sender))) return {e, kSenderFile};
  return {};
}
