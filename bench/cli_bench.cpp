// Timings of the subcommands on 10,000 recipients: importing a CSV file and
// exporting the records again (rows per second), and merging one letter for
// every recipient into a file; each beside the bare file work it stands on
// (reading the input and writing the same output bytes).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>

#include "app/commands/export.h"
#include "app/commands/import.h"
#include "app/commands/merge_command.h"
#include "platform/safe_file.h"
#include "tests/support/session.h"

namespace {

using testing_support::Session;

// Both the number of CSV rows generated and the factor in each rate, so the two cannot drift
// apart.
constexpr int kRows = 10000;

// A capital followed by small letters. `spread` counts the possible lengths and is not the
// maximum: min 5 and spread 9 give 5 to 13 letters. It must be above zero, being a divisor.
std::string Word(std::mt19937& random, int min, int spread) {
  std::string w;
  for (int k = 0, n = min + static_cast<int>(random() % spread); k < n; ++k)
    w.push_back(static_cast<char>(k == 0 ? 'A' + random() % 26 : 'a' + random() % 26));
  return w;
}

// A spreadsheet's export: header, quoted fields, some letters outside ASCII.
std::string TenThousandRows() {
  // The fixed seed gives the same rows on each call, so separate benchmarks work on equal input.
  std::mt19937 random(2026);
  std::string csv = "First name,Last name,Address,City,State,ZIP,Phone,Notes\r\n";
  for (int i = 1; i <= kRows; ++i) {
    // Rows 7, 14 and so on up to 9996 get the two-byte UTF-8 letter. The escape \xBC ends at the
    // "l" only because that is no hex digit; a letter from a to f there would become part of it.
    const std::string family = i % 7 == 0 ? "M\xC3\xBCller" + Word(random, 2, 4) : Word(random, 5, 9);
    // The address holds a comma and the notes hold doubled quotes, so a parser has to honour
    // quoting. Row 41 has the address "41 Oak Street, Apt 1" and the phone 555-1041; the modulo
    // keeps the last phone group at four digits, row 9000 starting again at 1000.
    csv += Word(random, 3, 7) + "," + family + ",\"" + std::to_string(i) + " Oak Street, Apt " +
           std::to_string(i % 40) + "\",Springfield,IL,62701,555-" + std::to_string(1000 + i % 9000) +
           ",\"customer since 2019, likes \"\"tea\"\"\"\r\n";
  }
  return csv;
}

// The names are relative to the working directory. A file that does not exist is no error to
// remove, so this also works before the first import.
void RemoveRecords() {
  std::filesystem::remove("recip.dat");
  std::filesystem::remove("recip.idx");
}

ImportOptions PeopleImport() {
  ImportOptions options;
  options.files = {"people.csv"};
  return options;
}

// people.csv imported into recip.dat and recip.idx.
void ImportedDesk(Session& s) {
  s.writeFile("people.csv", TenThousandRows());
  std::ostringstream out, err;
  ImportCommand(PeopleImport(), out, err);
}

// kIsRate divides the total by the elapsed time: 5 iterations of 10,000 rows in 2 seconds show as
// 25,000 per second.
void Rate(benchmark::State& state, const char* name) {
  state.counters[name] = benchmark::Counter(static_cast<double>(kRows) * static_cast<double>(state.iterations()),
                                            benchmark::Counter::kIsRate);
}

void BM_ImportCsv(benchmark::State& state) {
  Session s;
  s.writeFile("people.csv", TenThousandRows());
  const ImportOptions options = PeopleImport();
  for (auto _ : state) {
    state.PauseTiming();
    // Each import must start without the records of the one before; the removal stays outside the
    // timing.
    RemoveRecords();
    state.ResumeTiming();
    std::ostringstream out, err;
    if (ImportCommand(options, out, err) != 0) state.SkipWithError("import failed");
  }
  Rate(state, "rows/s");
}
BENCHMARK(BM_ImportCsv)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading the CSV file and writing the two record files it becomes, nothing else.
void BM_ImportAnchorFileWork(benchmark::State& state) {
  Session s;
  ImportedDesk(s);
  // One real import, done before the loop, supplies the exact bytes to write.
  const std::string dat = s.readFile("recip.dat"), idx = s.readFile("recip.idx");
  for (auto _ : state) {
    state.PauseTiming();
    // Removed as in the import benchmark, so that both create their record files anew.
    RemoveRecords();
    state.ResumeTiming();
    std::string csv;
    platform::ReadWholeFile("people.csv", csv);
    platform::WriteAtAndSync("recip.dat", 0, dat);
    platform::WriteAtAndSync("recip.idx", 0, idx);
  }
  Rate(state, "rows/s");
}
// Wall-clock time, because waiting for the disk uses no CPU time and would otherwise drop out of
// the rate.
BENCHMARK(BM_ImportAnchorFileWork)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportCsv(benchmark::State& state) {
  Session s;
  ImportedDesk(s);
  ExportOptions options;
  options.output = "out.csv";
  // Nothing is reset between iterations: the records stay as imported, and each export goes to the
  // same out.csv.
  for (auto _ : state) {
    std::ostringstream out, err;
    if (ExportCommand(options, out, err) != 0) state.SkipWithError("export failed");
  }
  Rate(state, "rows/s");
}
BENCHMARK(BM_ExportCsv)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading recip.dat and replacing a file with the exported bytes.
void BM_ExportAnchorFileWork(benchmark::State& state) {
  Session s;
  ImportedDesk(s);
  ExportOptions options;
  options.output = "out.csv";
  std::ostringstream out, err;
  // This untimed export yields the bytes for the loop and leaves out.csv in place, so the first
  // iteration already replaces an existing file.
  ExportCommand(options, out, err);
  const std::string bytes = s.readFile("out.csv");
  for (auto _ : state) {
    std::string dat;
    platform::ReadWholeFile("recip.dat", dat);
    platform::ReplaceFileAtomically("out.csv", bytes);
  }
  Rate(state, "rows/s");
}
BENCHMARK(BM_ExportAnchorFileWork)->Unit(benchmark::kMillisecond)->UseRealTime();

std::string OnePageLetter() {
  std::string paragraph;
  // 60 words make 410 characters: ten of 6 and fifty of 7, blanks included. Each paragraph is thus
  // one long line with a placeholder at its end.
  for (int i = 0; i < 60; ++i) paragraph += "word" + std::to_string(i) + " ";
  std::string text = "<DATE>\r\n \r\n<NAME>\r\n<STREET>\r\n<CITY> , <STATE> <ZIP>\r\n<NOTE2>\r\n \r\nDear <FIRSTNAME>,\r\n\r\n";
  for (int p = 0; p < 4; ++p) text += paragraph + "<NOTE1>.\r\n\r\n";
  return text + "Yours sincerely,\r\n\r\nAnne Brown\r\n\r\n\x1A";
}

void MergeDesk(Session& s) {
  ImportedDesk(s);
  std::string index = "Offer";
  index.resize(50, ' ');
  // One index record of 62 bytes: the title padded to 50, then the file name padded to 12. The
  // name must match the letter file written next.
  s.writeFile("letter.idx", index + "1.frm       ");
  s.writeFile("1.frm", OnePageLetter());
}

void BM_MergeOneLetterForAll(benchmark::State& state) {
  Session s;
  MergeDesk(s);
  MergeOptions options;
  // Written in small letters while the index says "Offer", so finding the letter depends on a
  // match that ignores case.
  options.letter = "offer";
  options.all = true;
  options.output = "merged.prn";
  for (auto _ : state) {
    std::ostringstream out, err;
    // A fixed date keeps the merged bytes independent of the day of the run.
    if (MergeCommand(options, "12-21-2026", out, err) != 0) state.SkipWithError("merge failed");
  }
  Rate(state, "letters/s");
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size("merged.prn"));
}
BENCHMARK(BM_MergeOneLetterForAll)->Unit(benchmark::kMillisecond)->UseRealTime();

// Replacing a file with the merged bytes, nothing merged.
void BM_MergeAnchorFileWork(benchmark::State& state) {
  Session s;
  MergeDesk(s);
  MergeOptions options;
  options.letter = "offer";
  options.all = true;
  options.output = "merged.prn";
  std::ostringstream out, err;
  MergeCommand(options, "12-21-2026", out, err);
  const std::string bytes = s.readFile("merged.prn");
  for (auto _ : state) platform::ReplaceFileAtomically("merged.prn", bytes);
  // Counts the letters contained in the bytes, though none is merged here, so that the figure
  // compares directly with the merge's.
  Rate(state, "letters/s");
}
BENCHMARK(BM_MergeAnchorFileWork)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
