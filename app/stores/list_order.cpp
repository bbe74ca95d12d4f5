/*
 * Turns index records into fixed-width text lines, sorts them, and reads the resulting order back
 * out of the lines. Each line carries its own record number in its last six columns, so the number
 * moves with the text and no separate table of positions is kept through the sort. Entries are
 * numbered from 1, like the records.
 */
#include "app/stores/list_order.h"

#include <algorithm>
#include <charconv>

#include "app/stores/app_state.h"
#include "app/stores/data_files.h"
#include "services/sort.h"
#include "services/strings.h"

KindInfo InfoOf(PickKind kind) {
  if (kind == PickKind::Recipients) return {kRecipientIndexFile, kRecipientIndexRecordSize, 30};
  return {kLetterIndexFile, kLetterIndexRecordSize, 50};
}

void FillEntries(const KindInfo& info, const std::string& records, int count, Array<std::string>& entries) {
  entries.resize(count);
  const auto width = static_cast<std::size_t>(info.textWidth);
  // `records` must hold count * recordSize bytes: assign throws when an offset lies past the end
  // of the string.
  for (int k = 1; k <= count; ++k) {
    // Built in place: one allocation per entry (the longest list has 32,767).
    const auto offset = static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(info.recordSize);
    char digits[8];
    const auto end = std::to_chars(digits, digits + sizeof digits, k).ptr;
    const auto length = std::min<std::size_t>(static_cast<std::size_t>(end - digits), 6);
    std::string& e = entries[k];
    e.reserve(width + 6);
    // For letters, k = 42 takes 50 bytes of text, then four blanks and "42". The cap of 6 on the
    // length keeps 6 - length from wrapping below zero.
    e.assign(records, offset, width).append(6 - length, ' ').append(digits, length);
  }
}

void SortEntries(Array<std::string>& entries, ScreenContext& ctx) {
  ctx.Option1 = 1;
  // The bound is narrowed to 16 bits, so a list must not exceed 32,767 entries.
  ctx.LastIndex = static_cast<int16_t>(entries.ubound());
  ctx.Option2 = 1;
  ctx.Count = 30;
  ctx.Option3 = 2;
  ctx.Option4 = 0;
  SortArray(entries, ctx);
}

int RecordNumberOf(const std::string& entry) {
  if (entry.size() < 6) return 0;
  const std::string digits = Trim(std::string_view(entry).substr(entry.size() - 6));
  int value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The number counts only if the digits are used up: "12a" gives 0, and so do six blanks.
  return error == std::errc{} && end == digits.data() + digits.size() ? value : 0;
}

std::vector<int> RecordsInListOrder(PickKind kind, const std::string& records, int count) {
  std::vector<int> order;
  if (count <= 0) return order;
  Array<std::string> entries;
  FillEntries(InfoOf(kind), records, count, entries);
  ScreenContext sorting;
  SortEntries(entries, sorting);
  for (int k = 1; k <= count; ++k) order.push_back(RecordNumberOf(entries[k]));
  return order;
}

std::string GroupedCount(int value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  for (std::size_t k = 0; k < digits.size(); ++k) {
    const std::size_t left = digits.size() - k;
    // For 32767 the comma falls at k = 2, where three digits are left. The test for '-' keeps -123
    // from becoming "-,123".
    if (k > 0 && left % 3 == 0 && digits[k - 1] != '-') grouped.push_back(',');
    grouped.push_back(digits[k]);
  }
  return grouped;
}
