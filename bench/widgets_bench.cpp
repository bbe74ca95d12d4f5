// Timings of the list box on the longest list the record counts allow:
// laying it out with its first page, the keys that move the highlight, the
// type-ahead jump and the keys that tag every entry at once.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/array.h"
#include "platform/keycodes.h"
#include "platform/pc.h"
#include "platform/terminal/scripted_backend.h"
#include "services/screen_context.h"
#include "tests/support/list_context.h"
#include "widgets/list_box.h"
#include "widgets/screen_defaults.h"

namespace {

using testing_support::ListContext;

constexpr int kEntries = 32767;

// Pick-list entries: a 30-character name and a 6-character record number.
const Array<std::string>& Entries() {
  static const Array<std::string> entries = [] {
    Array<std::string> e(kEntries);
    for (int i = 1; i <= kEntries; ++i) {
      char text[40];
      std::snprintf(text, sizeof text, "Name %05d%-20s%6d", (i * 7919) % 100000, "", i);
      e[i] = text;
    }
    return e;
  }();
  return entries;
}

struct ListArgs {
  Array<std::string> entries = Entries();
  Array<int16_t> tags{0};
  Array<std::string> exitKeys{"\r", "\x1B"};
  Array<int16_t> itemData{0};
};

// Each key is one benchmark iteration: the backend types the next key of
// the cycle whenever the list box waits for input, and ESC at the end.
class KeyFeed : public platform::Backend {
 public:
  // msPerKey: how far the clock moves on with each key.
  KeyFeed(benchmark::State& state, std::vector<platform::Key> cycle, int64_t msPerKey = 0)
      : state_(state), cycle_(std::move(cycle)), msPerKey_(msPerKey) {}

  void present(const platform::Pc&) override {}
  bool pump(platform::Pc& pc, int timeoutMs) override {
    if (timeoutMs == 0 || done_) return false;  // a look without waiting finds nothing new
    if (state_.KeepRunning()) {
      pc.keyboard.type(cycle_[next_++ % cycle_.size()]);
      nowMs_ += msPerKey_;
    } else {
      done_ = true;
      pc.keyboard.type(platform::Key{platform::scan::Esc, 27, 0});
    }
    return true;
  }
  void sleep(platform::Pc&, int) override {}
  int64_t monotonicMs() const override { return nowMs_; }
  int64_t wallClockMs() const override { return 1797759000000; }

 private:
  benchmark::State& state_;
  std::vector<platform::Key> cycle_;
  int64_t msPerKey_ = 0;
  int64_t nowMs_ = 0;
  std::size_t next_ = 0;
  bool done_ = false;
};

void RunKeysOn(benchmark::State& state, ListArgs& args, std::vector<platform::Key> cycle, int16_t choice,
               int64_t msPerKey = 0) {
  platform::PcInstallation installation(std::make_unique<KeyFeed>(state, std::move(cycle), msPerKey));
  platform::Pc& pc = installation.get();
  pc.mouse.present = true;
  pc.mouse.buttonCount = 2;
  ScreenContext ctx = ListContext();
  ctx.WrapAround = -1;
  ctx.Choice = choice;
  ListBox(ctx, args.entries, args.tags, args.exitKeys, args.itemData);
}

void RunKeys(benchmark::State& state, std::vector<platform::Key> cycle, int16_t choice) {
  ListArgs args;
  RunKeysOn(state, args, std::move(cycle), choice);
}

platform::Key Typed(char c) { return platform::Key{30, static_cast<uint8_t>(c), 0}; }

platform::Key Key(uint8_t scan) { return platform::Key{scan, 0, 0}; }

}  // namespace

// Counting and checking the 32,767 entries, the frame, the first page, the
// scroll bar, and the window saved and put back.
void BM_ListBox_32767_LayOutAndFirstPage(benchmark::State& state) {
  platform::PcInstallation installation(std::make_unique<platform::ScriptedBackend>());
  platform::ScriptedBackend& script = static_cast<platform::ScriptedBackend&>(installation.get().backend());
  script.attach(installation.get());
  ScreenContext ctx = ListContext();
  ListArgs args;
  for (auto _ : state) {
    script.key(platform::Key{platform::scan::Esc, 27, 0});
    ctx.ListState = 17000;
    ListBox(ctx, args.entries, args.tags, args.exitKeys, args.itemData);
  }
}
BENCHMARK(BM_ListBox_32767_LayOutAndFirstPage)->Unit(benchmark::kMicrosecond);

// Down and Up within the shown page: two entries and the thumb redrawn.
void BM_ListBox_32767_MoveHighlightWithinPage(benchmark::State& state) {
  RunKeys(state, {Key(platform::scan::Down), Key(platform::scan::Up)}, 1);
}
BENCHMARK(BM_ListBox_32767_MoveHighlightWithinPage)->Unit(benchmark::kMicrosecond);

// Down on the last shown entry: the page scrolls by one entry.
void BM_ListBox_32767_DownScrollsByOne(benchmark::State& state) {
  RunKeys(state, {Key(platform::scan::Down)}, 21);
}
BENCHMARK(BM_ListBox_32767_DownScrollsByOne)->Unit(benchmark::kMicrosecond);

// PgDn on the last shown entry: the page scrolls a window further.
void BM_ListBox_32767_PgDnScrollsAWindow(benchmark::State& state) {
  std::vector<platform::Key> cycle(200, Key(platform::scan::PgDn));
  cycle.push_back(Key(platform::scan::Home));
  RunKeys(state, cycle, 21);
}
BENCHMARK(BM_ListBox_32767_PgDnScrollsAWindow)->Unit(benchmark::kMicrosecond);

// End and Home: from one end of the list to the other.
void BM_ListBox_32767_EndAndHome(benchmark::State& state) {
  RunKeys(state, {Key(platform::scan::End), Key(platform::scan::Home)}, 1);
}
BENCHMARK(BM_ListBox_32767_EndAndHome)->Unit(benchmark::kMicrosecond);

// A typed letter whose only match is the last of 32,767 sorted names, from
// the first entry: the whole list searched and the last page drawn. Every key
// comes a second after the last, so each starts a new search; Home between
// two jumps brings the highlight back (both are counted as one key each).
void BM_ListBox_32767_TypeAheadJumpToTheLast(benchmark::State& state) {
  ListArgs args;
  for (int i = 1; i < kEntries; ++i) args.entries[i] = "Miller " + std::to_string(100000 + i) + std::string(16, ' ');
  args.entries[kEntries] = "Zulu Zed" + std::string(28, ' ');
  RunKeysOn(state, args, {Typed('z'), Key(platform::scan::Home)}, 1, 1000);
}
BENCHMARK(BM_ListBox_32767_TypeAheadJumpToTheLast)->Unit(benchmark::kMicrosecond);

// "Name 9" typed letter by letter into 32,767 unsorted names, each letter a
// jump within one search text, then Home (which ends the text).
void BM_ListBox_32767_TypeAheadLetterByLetter(benchmark::State& state) {
  ListArgs args;
  RunKeysOn(state, args, {Typed('N'), Typed('a'), Typed('m'), Typed('e'), Typed(' '), Typed('9'),
                          Key(platform::scan::Home)}, 1, 0);
}
BENCHMARK(BM_ListBox_32767_TypeAheadLetterByLetter)->Unit(benchmark::kMicrosecond);

// + tags, - untags and * inverts all 32,767 entries, and the page is redrawn.
void TagKey(benchmark::State& state, char key) {
  ListArgs args;
  args.tags.resize(kEntries);
  RunKeysOn(state, args, {Typed(key)}, 1);
}
void BM_ListBox_32767_TagAll(benchmark::State& state) { TagKey(state, '+'); }
void BM_ListBox_32767_UntagAll(benchmark::State& state) { TagKey(state, '-'); }
void BM_ListBox_32767_InvertAll(benchmark::State& state) { TagKey(state, '*'); }
BENCHMARK(BM_ListBox_32767_TagAll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListBox_32767_UntagAll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListBox_32767_InvertAll)->Unit(benchmark::kMicrosecond);
