// Timings of the application's heavy runs: a print run of 10,000 letters to a
// file target against cat and plain writes of the same bytes, and opening the tag list
// over the most recipients the record counts allow.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "app/merge/merge.h"
#include "app/screens/merge_print.h"
#include "app/stores/recipient_store.h"
#include "tests/support/session.h"
#include "widgets/screen_defaults.h"

extern char** environ;

namespace {

using testing_support::Session;

std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

std::string RandomName(std::mt19937& random) {
  std::string family, given;
  for (int k = 0, n = 5 + static_cast<int>(random() % 9); k < n; ++k)
    family.push_back(static_cast<char>(k == 0 ? 'A' + random() % 26 : 'a' + random() % 26));
  for (int k = 0, n = 3 + static_cast<int>(random() % 7); k < n; ++k)
    given.push_back(static_cast<char>(k == 0 ? 'A' + random() % 26 : 'a' + random() % 26));
  return family + " " + given;
}

// recip.dat and recip.idx of n recipients with random names.
void WriteRecipients(const Session& s, int n) {
  std::mt19937 random(2026);
  std::string data, index;
  data.reserve(static_cast<std::size_t>(n) * 196);
  for (int i = 1; i <= n; ++i) {
    PersonRecord r;
    SetField(r.name, RandomName(random));
    SetField(r.street, std::to_string(i) + " Oak Street");
    SetField(r.city, "Springfield");
    SetField(r.state, "IL");
    SetField(r.zip, "62701");
    SetField(r.phone, "555-0100");
    SetField(r.note1, "a customer since 2019");
    SetField(r.note2, "");
    data.append(reinterpret_cast<const char*>(&r), sizeof r);
    index += FieldText(r.name);
  }
  s.writeFile("recip.dat", data);
  s.writeFile("recip.idx", index);
}

// A one-page letter: letterhead, address block with placeholders, and
// paragraphs saved as single long lines, as the editor saves them.
std::string OnePageLetter() {
  std::string paragraph;
  for (int i = 0; i < 60; ++i) paragraph += "word" + std::to_string(i) + " ";
  std::string text = Padded("Anne Brown ", 30) + "\r\n" + Padded("1 Main St", 30) + "\r\nSalem , MA 01970     \r\n" +
                     " \r\n<DATE>\r\n \r\n<NAME>\r\n<STREET>\r\n<CITY> , <STATE> <ZIP>\r\n<NOTE2>\r\n \r\n" +
                     "Dear <FIRSTNAME>,\r\n\r\n";
  for (int p = 0; p < 4; ++p) text += paragraph + "<NOTE1>.\r\n\r\n";
  return text + "Yours sincerely,\r\n\r\nAnne Brown\r\n\r\n\x1A";
}

struct PrintDesk {
  AppState app;
  ScreenContext ctx;
  Array<int16_t> tagged;
};

PrintDesk MakePrintDesk(Session& s, int recipients) {
  PrintDesk d;
  InitScreenAndMouse(d.ctx);
  d.ctx.EditAttr = d.ctx.FrameAttr;
  WriteRecipients(s, recipients);
  s.writeFile("letter.idx", Padded("Offer", 50) + Padded("1.frm", 12));
  s.writeFile("1.frm", OnePageLetter());
  d.app.recipientCount = static_cast<int16_t>(recipients);
  d.app.letterCount = 1;
  d.tagged = Array<int16_t>(recipients);
  for (int i = 1; i <= recipients; ++i) d.tagged[i] = static_cast<int16_t>(i);
  return d;
}

constexpr int kPrintRunLetters = 10000;

void BM_PrintRunToFile(benchmark::State& state) {
  Session s;
  PrintDesk d = MakePrintDesk(s, kPrintRunLetters);
  const std::string out = (s.dir() / "printed").string();
  setenv("PENWRIGHT_PRINTER", ("file:" + out).c_str(), 1);
  for (auto _ : state) {
    std::filesystem::remove(out);
    s.run([&] { PrintTagged(d.app, d.ctx, d.tagged, 1); });
  }
  unsetenv("PENWRIGHT_PRINTER");
  state.counters["letters/s"] =
      benchmark::Counter(static_cast<double>(kPrintRunLetters) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(out));
}
BENCHMARK(BM_PrintRunToFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// The print run side by side with three ways of writing the same bytes, in
// the same iteration so that the machine's mood hits all alike: cat copying
// them, one write per letter, and a single write of the whole run. The
// counters are the print run's time over each, and its CPU time over cat's.
long long ElapsedUs(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
}

// CPU time of the calling thread, system time included, in microseconds.
long long ThreadCpuUs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

long long CpuUs(const std::function<void()>& work) {
  const long long start = ThreadCpuUs();
  work();
  return ThreadCpuUs() - start;
}

// cat copying `from` to `to`; its CPU time (user and system) in microseconds.
long long Cat(const std::string& from, const std::string& to) {
  long long cpu = 0;
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  const char* argv[] = {"cat", from.c_str(), nullptr};
  pid_t pid = -1;
  if (posix_spawnp(&pid, "cat", &actions, nullptr, const_cast<char* const*>(argv), environ) == 0) {
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    cpu = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL + usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
  }
  posix_spawn_file_actions_destroy(&actions);
  ::close(out);
  return cpu;
}

void BM_PrintRunAgainstWrites(benchmark::State& state) {
  Session s;
  PrintDesk d = MakePrintDesk(s, kPrintRunLetters);
  const std::string printed = (s.dir() / "printed").string();
  const std::string copy = (s.dir() / "copy").string();
  setenv("PENWRIGHT_PRINTER", ("file:" + printed).c_str(), 1);
  s.run([&] { PrintTagged(d.app, d.ctx, d.tagged, 1); });
  const std::string bytes = s.readFile("printed");
  const std::size_t letter = bytes.size() / kPrintRunLetters;
  long long run = 0, cat = 0, perLetter = 0, single = 0, runCpu = 0, catCpu = 0;
  for (auto _ : state) {
    std::filesystem::remove(printed);
    long long cpu = 0;
    const long long r = ElapsedUs([&] { cpu = CpuUs([&] { s.run([&] { PrintTagged(d.app, d.ctx, d.tagged, 1); }); }); });
    runCpu += cpu;
    std::filesystem::remove(copy);
    cat += ElapsedUs([&] { catCpu += Cat(printed, copy); });
    std::filesystem::remove(copy);
    perLetter += ElapsedUs([&] {
      const int fd = ::open(copy.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
      for (int i = 0; i < kPrintRunLetters; ++i)
        if (::write(fd, bytes.data() + static_cast<std::size_t>(i) * letter, letter) < 0) state.SkipWithError("write");
      ::close(fd);
    });
    std::filesystem::remove(copy);
    single += ElapsedUs([&] {
      const int fd = ::open(copy.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
      if (::write(fd, bytes.data(), bytes.size()) < 0) state.SkipWithError("write");
      ::close(fd);
    });
    run += r;
    state.SetIterationTime(static_cast<double>(r) / 1e6);
  }
  unsetenv("PENWRIGHT_PRINTER");
  auto ratio = [&](long long anchor) { return anchor > 0 ? static_cast<double>(run) / static_cast<double>(anchor) : 0.0; };
  state.counters["x_cat"] = ratio(cat);
  // The same by CPU time (the run's thread against cat's process), which the
  // machine's other work does not stretch.
  state.counters["x_cat_cpu"] = catCpu > 0 ? static_cast<double>(runCpu) / static_cast<double>(catCpu) : 0.0;
  state.counters["run_cpu_ms"] = static_cast<double>(runCpu) / 1000.0 / static_cast<double>(state.iterations());
  state.counters["cat_cpu_ms"] = static_cast<double>(catCpu) / 1000.0 / static_cast<double>(state.iterations());
  state.counters["x_write_per_letter"] = ratio(perLetter);
  state.counters["x_single_write"] = ratio(single);
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_PrintRunAgainstWrites)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// The merge alone, as the print run uses it: the one-page letter for each
// of 10,000 recipients, the bytes gathered as the file target gathers them.
void BM_MergeOnly(benchmark::State& state) {
  Session s;
  PrintDesk d = MakePrintDesk(s, kPrintRunLetters);
  const std::string records = s.readFile("recip.dat");
  const std::vector<std::string> letter = LetterFileLines(OnePageLetter());
  std::string out;
  for (auto _ : state) {
    s.run([&] {
      LetterMerge merge(letter);
      for (int i = 0; i < kPrintRunLetters; ++i) {
        if (out.size() >= 256 * 1024) out.clear();
        merge.appendPages(PersonFromBytes(std::string_view(records).substr(static_cast<std::size_t>(i) * 196, 196)),
                          d.app.sender, "01-02-2027", out);
      }
    });
  }
  state.counters["letters/s"] =
      benchmark::Counter(static_cast<double>(kPrintRunLetters) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MergeOnly)->Unit(benchmark::kMillisecond);

// Opening the tag list over 32,767 recipients and leaving it with Enter:
// reading recip.idx, sorting, drawing and the list box's first screen.
void BM_OpenTagListOfAllRecipients(benchmark::State& state) {
  constexpr int kMostRecipients = 32767;
  Session s;
  PrintDesk d = MakePrintDesk(s, kMostRecipients);
  for (auto _ : state) {
    s.key(testing_support::Enter);
    Array<int16_t> tagged(1);
    s.run([&] { TagRecipientsForPrint(d.app, d.ctx, tagged); });
  }
}
BENCHMARK(BM_OpenTagListOfAllRecipients)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
