#pragma once
// The list order: what the pick list shows, without the screen. Its entries
// are built from the index file of recipients or letters and sorted as the
// list sorts them, so that a subcommand takes recipients in the order the
// screen would.
#include <string>
#include <vector>

#include "platform/array.h"
#include "services/screen_context.h"

enum class PickKind { Recipients, Letters };

// The index file a list is built from, its record size and the width of the
// record's leading text field (the name, or the description).
struct KindInfo {
  const char* fileName;
  int recordSize;
  int textWidth;
};
KindInfo InfoOf(PickKind kind);

// Entries 1..count: entry k is the text field at full width, then k
// right-justified in six columns; `records` are the index file's `count`
// records as ReadRecords reads them.
void FillEntries(const KindInfo& info, const std::string& records, int count, Array<std::string>& entries);
// Sorts the entries as the list shows them, by their first 30 columns; the
// sort's settings are left in `ctx`.
void SortEntries(Array<std::string>& entries, ScreenContext& ctx);
// The record number held in an entry's last six columns; 0 when unreadable.
int RecordNumberOf(const std::string& entry);

// The record numbers of `count` records of the index file of `kind` (as
// ReadRecords reads them), in the order the pick list shows them.
std::vector<int> RecordsInListOrder(PickKind kind, const std::string& records, int count);

// A count with commas between groups of three digits: 32,767.
std::string GroupedCount(int value);
