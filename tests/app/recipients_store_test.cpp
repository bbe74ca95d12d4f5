// The record files of the recipient store: counts, blank-padded reads,
// appends and in-place writes, the start-up index check, failed writes.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "app/stores/recipient_store.h"
#include "app/stores/record_files.h"
#include "platform/safe_file.h"
#include "tests/app/shell_script.h"
#include "tests/support/session.h"

using testing_support::Session;

namespace {

using app_script::Padded;

// The record starts as PersonFromBytes of no bytes, so fields not set here reach the file as
// blanks. The byte-exact test below relies on this: it finds 30 blanks where the street belongs,
// between name and city.
PersonRecord Person(const std::string& name, const std::string& city) {
  PersonRecord r = PersonFromBytes("");
  SetField(r.name, name);
  SetField(r.city, city);
  return r;
}

// Fills both things WriteRecipient saves, the record and its index name, and keeps the two names
// equal. The number n counts from 1: one more than the records on file appends, a lower one
// rewrites. A failed ASSERT_TRUE leaves only this helper, not the test that called it.
void Store(AppState& app, int n, const PersonRecord& r) {
  app.recipient = r;
  app.recipientIndex.name = r.name;
  ASSERT_TRUE(WriteRecipient(app, n).ok());
}

}  // namespace

TEST(RecipientsStore, CountsRoundHalvesToEven) {
  struct Case {
    int64_t length;  // of the file
    // Rows that name no .size get 196, the size of a recipient record; the rows with 62 show that
    // the rounding follows the size passed in.
    int size = 196;  // of a record
    // The count is capped at 32767, the largest int16_t: a file of 40000 whole records counts as
    // 32767 instead of wrapping to a negative number.
    int16_t count;   // records counted
  };
  // Length divided by size goes to the nearest whole number, and an exact half to the even one: 98
  // / 196 = 0.5 gives 0, 294 gives 1.5 and so 2, 490 gives 2.5 and so 2, 686 gives 3.5 and so 4.
  // One byte past a half, as with 491, rounds up. A negative length counts as 0.
  const Case cases[] = {
      {.length = 0, .count = 0},   {.length = 97, .count = 0},  {.length = 98, .count = 0},  {.length = 99, .count = 1},
      {.length = 196, .count = 1}, {.length = 294, .count = 2}, {.length = 392, .count = 2}, {.length = 490, .count = 2},
      {.length = 491, .count = 3}, {.length = 686, .count = 4}, {.length = -1, .count = 0},
      {.length = 31, .size = 62, .count = 0},  {.length = 93, .size = 62, .count = 2},
      {.length = 155, .size = 62, .count = 2}, {.length = 62, .size = 62, .count = 1},
      {.length = int64_t{32767} * 196, .count = 32767}, {.length = int64_t{40000} * 196, .count = 32767},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RecordCountOfLength(c.length, c.size), c.count) << c.length << " bytes / " << c.size;
}

TEST(RecipientsStore, CountsFromFilesAndMissingFilesCountZero) {
  Session s;
  EXPECT_EQ(CountRecords("recip.dat", 196), 0);
  s.writeFile("recip.dat", std::string(490, 'x'));
  EXPECT_EQ(CountRecords("recip.dat", 196), 2);
  // 1.5 records go up to the even 2, just as 2.5 went down to it, so two files 196 bytes apart
  // have the same count.
  s.writeFile("recip.dat", std::string(294, 'x'));
  EXPECT_EQ(CountRecords("recip.dat", 196), 2);
  EXPECT_FALSE(s.fileExists("recip.idx"));
}

TEST(RecipientsStore, IncompleteLastRecordReadsBlankPaddedNeverPastTheEnd) {
  Session s;
  s.writeFile("recip.dat", std::string(196, 'a') + std::string(100, 'b'));
  std::string out;
  // The return value is an errno code, 0 for success. Record 2 starts at byte 196 of a 296-byte
  // file, so 100 bytes are read and 96 blanks complete it.
  ASSERT_EQ(ReadRecord("recip.dat", 196, 2, out), 0);
  EXPECT_EQ(out, std::string(100, 'b') + std::string(96, ' '));
  // Record 5 would start at byte 784, far past the end. That is no error: it reads as a record of
  // blanks, and a caller must check the count to tell the difference.
  ASSERT_EQ(ReadRecord("recip.dat", 196, 5, out), 0);
  EXPECT_EQ(out, std::string(196, ' '));
  // Here the third argument is how many records to read from the start, not a record number: 2 *
  // 196 = 392 bytes, although the file holds only 296.
  ASSERT_EQ(ReadRecords("recip.dat", 196, 2, out), 0);
  EXPECT_EQ(out.size(), 392u);
  EXPECT_EQ(ReadRecord("missing.dat", 196, 1, out), ENOENT);
}

TEST(RecipientsStore, AddingExtendsBothFilesByteExact) {
  Session s;
  AppState app;
  Store(app, 1, Person("Smith John", "Springfield"));
  EXPECT_EQ(s.readFile("recip.dat").size(), 196u);
  // An index entry is the 30-byte name alone, with no separator, so the entry of record n starts
  // at (n - 1) * 30.
  EXPECT_EQ(s.readFile("recip.idx"), Padded("Smith John", 30));
  Store(app, 2, Person("Doe Jane", ""));
  const std::string dat = s.readFile("recip.dat");
  ASSERT_EQ(dat.size(), 392u);
  EXPECT_EQ(dat.substr(196, 30), Padded("Doe Jane", 30));
  // The first 60 bytes are the 30-byte name and the blank 30-byte street; the city follows at
  // offset 60, 20 bytes wide.
  EXPECT_EQ(dat.substr(0, 80), Padded("Smith John", 60) + Padded("Springfield", 20));
  EXPECT_EQ(s.readFile("recip.idx"), Padded("Smith John", 30) + Padded("Doe Jane", 30));
}

TEST(RecipientsStore, EditingRewritesOneRecordInPlace) {
  Session s;
  AppState app;
  Store(app, 1, Person("Smith John", "A"));
  Store(app, 2, Person("Doe Jane", "B"));
  // Number 1 already exists, so this overwrites bytes 0 to 195 of recip.dat and 0 to 29 of
  // recip.idx. Both sizes and the second entries must stay.
  Store(app, 1, Person("Brown Bob", "C"));
  const std::string dat = s.readFile("recip.dat");
  ASSERT_EQ(dat.size(), 392u);
  EXPECT_EQ(dat.substr(0, 30), Padded("Brown Bob", 30));
  EXPECT_EQ(dat.substr(196, 30), Padded("Doe Jane", 30));
  EXPECT_EQ(s.readFile("recip.idx"), Padded("Brown Bob", 30) + Padded("Doe Jane", 30));
}

TEST(RecipientsStore, AppendAfterAnIncompleteRecordFillsItWithBlanks) {
  Session s;
  s.writeFile("recip.dat", std::string(196, 'a') + std::string(120, 'b'));  // counts as 2
  AppState app;
  // The file has 316 bytes, so the third record belongs at 2 * 196 = 392. The 76 bytes between
  // must be written as blanks; merely seeking past the end would leave zero bytes there.
  Store(app, 3, Person("Third", ""));
  const std::string dat = s.readFile("recip.dat");
  ASSERT_EQ(dat.size(), 588u);
  EXPECT_EQ(dat.substr(196, 196), std::string(120, 'b') + std::string(76, ' '));
  EXPECT_EQ(dat.substr(392, 30), Padded("Third", 30));
}

TEST(RecipientsStore, AFailedWriteLeavesBothFilesAsTheyWere) {
  struct Case {
    const char* what;
    bool indexFails;  // else the data file's write fails
    int n;            // 3 appends, 1 rewrites in place
  };
  const Case cases[] = {
      {.what = "append, data fails", .indexFails = false, .n = 3},
      {.what = "append, index fails", .indexFails = true, .n = 3},
      {.what = "edit, data fails", .indexFails = false, .n = 1},
      {.what = "edit, index fails", .indexFails = true, .n = 1},
  };
  for (const Case& c : cases) {
    Session s;
    AppState app;
    Store(app, 1, Person("Smith John", "A"));
    Store(app, 2, Person("Doe Jane", "B"));
    const std::string dat = s.readFile("recip.dat");
    app.recipient = Person("Changed", "Z");
    app.recipientIndex.name = app.recipient.name;
    if (c.indexFails) {
      // An index that cannot be opened for writing (even by root).
      std::filesystem::remove(s.dir() / "recip.idx");
      std::filesystem::create_directory(s.dir() / "recip.idx");
    } else {
      // A full disk when recip.dat itself is written.
      platform::SetFileFaultHook([failed = false](platform::FileOp op, const std::string& path) mutable {
        // Returning 0 lets an operation through. Only the first write to recip.dat fails, so any
        // later write that puts the old contents back can succeed.
        if (failed || op != platform::FileOp::Write || path != "recip.dat") return 0;
        failed = true;
        return ENOSPC;
      });
    }
    // Read after the index has been replaced by a directory, so that the comparison below is with
    // the state WriteRecipient found.
    const std::string idx = s.readFile("recip.idx");
    const FileOutcome outcome = WriteRecipient(app, c.n);
    EXPECT_FALSE(outcome.ok()) << c.what;
    // The outcome must name the file that failed, so a failing index is not reported as a failing
    // recip.dat.
    EXPECT_EQ(outcome.file, c.indexFails ? "recip.idx" : "recip.dat") << c.what;
    EXPECT_EQ(s.readFile("recip.dat"), dat) << c.what;
    EXPECT_EQ(s.readFile("recip.idx"), idx) << c.what;
  }
}

TEST(RecipientsStore, TheFirstFailedAddCreatesNoFile) {
  Session s;
  AppState app;
  app.recipient = Person("Smith John", "");
  app.recipientIndex.name = app.recipient.name;
  // One failed write is enough. Neither file existed before, so leaving them as they were means
  // that not even an empty one may remain.
  platform::InjectWriteFailures(1, ENOSPC);
  EXPECT_EQ(WriteRecipient(app, 1).error, ENOSPC);
  EXPECT_FALSE(s.fileExists("recip.dat"));
  EXPECT_FALSE(s.fileExists("recip.idx"));
}

TEST(RecipientsStore, StartUpCheckRebuildsAnIndexThatDisagrees) {
  const std::string names = Padded("Smith John", 30) + Padded("Doe Jane", 30);
  struct Case {
    const char* what;
    bool present;       // recip.idx is there
    std::string index;  // and holds this
    bool rebuilt;
  };
  const Case cases[] = {
      {.what = "in step", .present = true, .index = names, .rebuilt = false},
      {.what = "missing", .present = false, .index = "", .rebuilt = true},
      {.what = "short (crash between the writes)", .present = true, .index = names.substr(0, 30), .rebuilt = true},
      {.what = "too long", .present = true, .index = names + Padded("Ghost", 30), .rebuilt = true},
      // Start-up compares lengths only; the names are the check subcommand's.
      {.what = "same length, other names", .present = true, .index = Padded("Smith John", 30) + Padded("Doe Jim", 30),
       .rebuilt = false},
  };
  for (const Case& c : cases) {
    Session s;
    // Each name stands at the start of its 196-byte record, so a matching index has 2 * 30 = 60
    // bytes. The short row has 30 and the long one 90, and both are rebuilt.
    s.writeFile("recip.dat", Padded("Smith John", 196) + Padded("Doe Jane", 196));
    if (c.present) s.writeFile("recip.idx", c.index);
    bool rebuilt = false;
    EXPECT_TRUE(CheckRecipientIndex(2, rebuilt).ok()) << c.what;
    EXPECT_EQ(rebuilt, c.rebuilt) << c.what;
    EXPECT_EQ(s.readFile("recip.idx"), c.rebuilt ? names : c.index) << c.what;
  }
}

TEST(RecipientsStore, StartUpCheckOnAFirstRunCreatesNothing) {
  Session s;
  // Starts as true, so the check must set the flag to false itself and not merely leave it alone.
  bool rebuilt = true;
  EXPECT_TRUE(CheckRecipientIndex(0, rebuilt).ok());
  EXPECT_FALSE(rebuilt);
  EXPECT_FALSE(s.fileExists("recip.idx"));
}

TEST(RecipientsStore, StartUpCheckTakesAnIncompleteLastNameBlankPadded) {
  Session s;
  s.writeFile("recip.dat", Padded("Smith John", 196) + "Doe J");  // 201 bytes: 1 record
  bool rebuilt = false;
  ASSERT_TRUE(CheckRecipientIndex(1, rebuilt).ok());
  EXPECT_EQ(s.readFile("recip.idx"), Padded("Smith John", 30));
  // The tail of 110 bytes is more than half a record, so it counts. The index left by the first
  // check has 30 bytes where 60 are now due, which forces a second rebuild.
  s.writeFile("recip.dat", Padded("Smith John", 196) + std::string(110, 'D'));  // 306 bytes: 2 records
  ASSERT_TRUE(CheckRecipientIndex(2, rebuilt).ok());
  EXPECT_EQ(s.readFile("recip.idx"), Padded("Smith John", 30) + std::string(30, 'D'));
}
