// Timings of the services that the pick lists and the merge lean on.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include "platform/array.h"
#include "platform/pc.h"
#include "platform/terminal/scripted_backend.h"
#include "services/screen_context.h"
#include "services/sort.h"
#include "services/strings.h"

namespace {

platform::Pc& BenchPc() {
  static platform::PcInstallation installation(std::make_unique<platform::ScriptedBackend>());
  return installation.get();
}

// The pick list's entries: a 30-byte name, then the record number right-justified in 6.
Array<std::string> RecipientEntries(int n, bool sameName) {
  std::mt19937 random(2026);
  Array<std::string> entries(n);
  for (int i = 1; i <= n; ++i) {
    std::string name;
    if (sameName) {
      name = "Smith John";
    } else {
      int length = 6 + static_cast<int>(random() % 20);
      for (int k = 0; k < length; ++k)
        name.push_back(k == 0 ? static_cast<char>('A' + random() % 26) : static_cast<char>('a' + random() % 26));
    }
    entries[i] = LeftJustify(30, name) + RightJustify(6, std::to_string(i));
  }
  return entries;
}

ScreenContext NameSort(int n) {
  ScreenContext ctx;
  ctx.Option1 = 1;
  ctx.LastIndex = static_cast<int16_t>(n);
  ctx.Option2 = 1;
  ctx.Count = 30;
  ctx.Option3 = 2;
  return ctx;
}

void SortRecipients(benchmark::State& state, bool sameName) {
  BenchPc();
  constexpr int kEntries = 32767;
  const Array<std::string> unsorted = RecipientEntries(kEntries, sameName);
  const ScreenContext ctx = NameSort(kEntries);
  for (auto _ : state) {
    state.PauseTiming();
    Array<std::string> entries = unsorted;
    state.ResumeTiming();
    benchmark::DoNotOptimize(SortArray(entries, ctx));
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
}

void BM_SortArray_32767RandomNames(benchmark::State& state) { SortRecipients(state, false); }
BENCHMARK(BM_SortArray_32767RandomNames)->Unit(benchmark::kMillisecond);

// All names alike: the worst case of the fixed quicksort sequence.
void BM_SortArray_32767SameName(benchmark::State& state) { SortRecipients(state, true); }
BENCHMARK(BM_SortArray_32767SameName)->Unit(benchmark::kMillisecond)->Iterations(3);

// A merged letter's paragraph line of 1,000 characters with placeholders in it.
std::string LetterLine() {
  std::string line;
  while (line.size() < 1000) line += "Dear <NAME>, we write to you in <CITY> about <name>'s order. ";
  line.resize(1000);
  return line;
}

// The merge's replacement (no cut) beside the work area's one, on the same line.
template <auto Replace>
void BM_Replace_1000CharLine(benchmark::State& state) {
  BenchPc();
  const std::string line = LetterLine();
  int16_t count = 0;
  for (auto _ : state) benchmark::DoNotOptimize(Replace(count, line, "<NAME>", "Ann Smith"));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
}
BENCHMARK(BM_Replace_1000CharLine<&ReplaceAll>)->Name("BM_ReplaceAll_1000CharLine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Replace_1000CharLine<&ReplaceAllUncut>)
    ->Name("BM_ReplaceAllUncut_1000CharLine")
    ->Unit(benchmark::kMicrosecond);

void BM_ReplaceAll_1000CharLineNoMatch(benchmark::State& state) {
  BenchPc();
  const std::string line(1000, 'x');
  int16_t count = 0;
  for (auto _ : state) benchmark::DoNotOptimize(ReplaceAll(count, line, "<MYNOTE1>", "note"));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
}
BENCHMARK(BM_ReplaceAll_1000CharLineNoMatch)->Unit(benchmark::kMicrosecond);

}  // namespace
