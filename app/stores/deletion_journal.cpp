/*
 * Turns a list of deletion operations into the journal's text and back, touching no file itself.
 * Encoding starts the count at zero; DoneCountOffset and DoneCountText then give the position and
 * bytes to overwrite as operations finish, so the journal keeps its length. Decoding moves one
 * position through the text and stops at the first thing that does not fit, including an operation
 * on names or numbers a deletion does not use. After a false result the list and count may be
 * partly filled and must not be used.
 */
#include "app/stores/deletion_journal.h"

#include <charconv>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "app/stores/letter_store.h"
#include "app/stores/recipient_store.h"
#include "app/stores/record_files.h"

namespace {

constexpr char kJournalHeader[] = "PENWRIGHT DELETION\ndone ";
constexpr int kDoneDigits = 8;

// The length in front lets a name hold blanks or a colon: 5.frm becomes 5:5.frm, and an empty name
// 0:.
std::string EncodeName(const std::string& name) { return std::to_string(name.size()) + ":" + name; }

bool DecodeName(const std::string& text, std::size_t& pos, std::string& name) {
  std::size_t colon = text.find(':', pos);
  if (colon == std::string::npos || colon == pos) return false;
  std::size_t length = 0;
  for (std::size_t i = pos; i < colon; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    length = length * 10 + static_cast<std::size_t>(text[i] - '0');
    // Tested at each digit, so a long run of digits cannot overflow the length before the bounds
    // test below.
    if (length > 4096) return false;
  }
  if (colon + 1 + length > text.size()) return false;
  name = text.substr(colon + 1, length);
  pos = colon + 1 + length;
  return true;
}

bool RecordNumber(int record) { return record >= 1 && record <= kMaxRecordCount; }

// Names and record numbers are used only where a deletion could have put them.
bool OpIsSafe(const Op& op) {
  auto oneOf = [](const std::string& name, std::initializer_list<const char*> names) {
    for (const char* n : names)
      if (name == n) return true;
    return false;
  };
  switch (op.kind) {
    // The name is not tested, since a plan writes an empty one for a file that stays.
    case OpKind::DeleteLetter: return RecordNumber(op.record);
    case OpKind::RenameLetter: return RecordNumber(op.record) && UsableLetterFileName(op.a) && UsableLetterFileName(op.b);
    case OpKind::PutInPlace:
      return op.record >= 0 && oneOf(op.a, {kScratchDataFile, kScratchIndexFile}) &&
             oneOf(op.b, {kRecipientFile, kRecipientIndexFile, kLetterIndexFile});
    case OpKind::Remove: return oneOf(op.a, {kRecipientFile, kRecipientIndexFile});
  }
  return false;
}

}  // namespace

// The first line takes 19 bytes and "done " 5, so the count begins at byte 24.
int64_t DoneCountOffset() { return static_cast<int64_t>(std::strlen(kJournalHeader)); }

// Needs a count from 0 to 99999999; 12 gives 00000012.
std::string DoneCountText(int done) {
  std::string digits = std::to_string(done);
  return std::string(static_cast<std::size_t>(kDoneDigits) - digits.size(), '0') + digits;
}

std::string EncodeJournal(const std::vector<Op>& ops) {
  std::string text = kJournalHeader + DoneCountText(0) + "\n";
  for (const Op& op : ops)
    text += std::string(1, static_cast<char>(op.kind)) + " " + std::to_string(op.record) + " " + EncodeName(op.a) +
            " " + EncodeName(op.b) + "\n";
  return text + "end\n";
}

bool DecodeJournal(const std::string& text, std::vector<Op>& ops, int& done) {
  const std::string header = kJournalHeader;
  if (text.compare(0, header.size(), header) != 0) return false;
  std::size_t pos = header.size();
  if (text.size() < pos + kDoneDigits + 1) return false;
  done = 0;
  for (int i = 0; i < kDoneDigits; ++i) {
    char c = text[pos + static_cast<std::size_t>(i)];
    if (c < '0' || c > '9') return false;
    done = done * 10 + (c - '0');
  }
  pos += kDoneDigits + 1;
  ops.clear();
  while (text.compare(pos, 4, "end\n") != 0) {
    if (pos + 2 > text.size()) return false;
    Op op;
    op.kind = static_cast<OpKind>(text[pos]);
    if (std::string("DNPU").find(text[pos]) == std::string::npos || text[pos + 1] != ' ') return false;
    pos += 2;
    std::size_t blank = text.find(' ', pos);
    if (blank == std::string::npos) return false;
    if (std::from_chars(text.data() + pos, text.data() + blank, op.record).ptr != text.data() + blank) return false;
    pos = blank + 1;
    if (!DecodeName(text, pos, op.a) || pos >= text.size() || text[pos] != ' ') return false;
    ++pos;
    if (!DecodeName(text, pos, op.b) || pos >= text.size() || text[pos] != '\n') return false;
    ++pos;
    if (!OpIsSafe(op)) return false;
    ops.push_back(std::move(op));
  }
  // A count equal to the number of operations is valid: all have run but the journal is still
  // there.
  return done >= 0 && done <= static_cast<int>(ops.size());
}
