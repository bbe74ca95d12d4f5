// What the terminal costs: decoding input (a long paste, a stream of keys)
// and sending frames to a pseudo-terminal (one changed cell, no change, a
// list that scrolls), drawn by ncurses or composed by the backend, with the
// bytes each frame writes.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <string>
#include <thread>
#include <vector>

#include "platform/terminal/internal/input_decoder.h"
#include "platform/terminal/internal/terminal_frame.h"
#include "platform/terminal/terminal_backend.h"

namespace {

void BM_DecodePaste(benchmark::State& state) {
  std::string paste = "\x1b[200~";
  while (paste.size() < 64 * 1024) paste += "Dear <NAME>, thank you for your letter of <DATE>.\r";
  paste += "\x1b[201~";
  for (auto _ : state) {
    platform::InputDecoder decoder;
    std::vector<platform::InputEvent> events;
    decoder.feed(paste, 0, events);
    benchmark::DoNotOptimize(events.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * paste.size()));
}
BENCHMARK(BM_DecodePaste);

void BM_DecodeKeys(benchmark::State& state) {
  const std::string keys = "a\x1b[A\x1b[1;5D\x1bOP\x1b" "x\x1b[<0;10;5M\x1b[<0;10;5m\xc3\xa9\x7f\r";
  platform::InputDecoder decoder;
  std::vector<platform::InputEvent> events;
  for (auto _ : state) {
    events.clear();
    decoder.feed(keys, 0, events);
    benchmark::DoNotOptimize(events.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 9));
}
BENCHMARK(BM_DecodeKeys);

// A pseudo-terminal whose output is read away so frames never block.
class SinkPty {
 public:
  SinkPty() {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    openpty(&master_, &slave_, nullptr, nullptr, &ws);
    reader_ = std::thread([this] {
      char buf[8192];
      while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 10) > 0 && read(master_, buf, sizeof buf) <= 0) break;
      }
    });
  }
  ~SinkPty() {
    stop_ = true;
    reader_.join();
    close(slave_);
    close(master_);
  }
  int slave() const { return slave_; }

 private:
  int master_ = -1, slave_ = -1;
  std::atomic<bool> stop_{false};
  std::thread reader_;
};

// Presents a frame a benchmark iteration on an xterm-256color pty and counts
// what went out. `utf8`: in a UTF-8 locale, where frames are composed by the
// backend; otherwise in the C locale, where ncurses draws them. `first(pc)`
// draws the screen shown before timing starts, `next(pc)` each frame's change.
template <class First, class Next>
void MeasureFrames(benchmark::State& state, bool utf8, First first, Next next, bool countCells = true) {
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  if (utf8 && std::setlocale(LC_ALL, "C.UTF-8") == nullptr) {
    state.SkipWithError("no C.UTF-8 locale");
    return;
  }
  SinkPty pty;
  std::string error;
  auto backend = platform::OpenTerminalBackendOn(pty.slave(), "xterm-256color", error);
  if (!backend) {
    state.SkipWithError(error.c_str());
    std::setlocale(LC_ALL, previous.c_str());
    return;
  }
  {
    platform::PcInstallation installation(std::move(backend));
    platform::Pc& pc = installation.get();
    pc.video.cursor.visible = false;
    first(pc);
    pc.backend().present(pc);
    const platform::PresentStats before = platform::TerminalStats();
    for (auto _ : state) {
      next(pc);
      pc.backend().present(pc);
    }
    const platform::PresentStats after = platform::TerminalStats();
    const double frames = static_cast<double>(state.iterations());
    state.counters["bytes/frame"] = static_cast<double>(after.bytes - before.bytes) / frames;
    if (countCells) state.counters["cells/frame"] = static_cast<double>(after.cellsSent - before.cellsSent) / frames;
  }
  platform::RestoreTerminal();
  std::setlocale(LC_ALL, previous.c_str());
}

void PresentFrames(benchmark::State& state, bool change, bool utf8 = false, bool wholeScreen = false) {
  uint8_t ch = 'a';
  MeasureFrames(
      state, utf8, [](platform::Pc& pc) { pc.video.clear(0x1F); },
      [&](platform::Pc& pc) {
        if (change) pc.video.at(12, 40).ch = ch = static_cast<uint8_t>(ch == 'z' ? 'a' : ch + 1);
        if (wholeScreen)
          for (int cell = 0; cell < platform::kScreenRows * platform::kScreenCols; ++cell)
            pc.video.cell(cell).ch = static_cast<uint8_t>('a' + (cell + ch) % 26);
      });
}

void BM_PresentOneChangedCell(benchmark::State& state) { PresentFrames(state, true); }
void BM_PresentUnchanged(benchmark::State& state) { PresentFrames(state, false); }
void BM_PresentOneChangedCellComposed(benchmark::State& state) { PresentFrames(state, true, true); }
void BM_PresentUnchangedComposed(benchmark::State& state) { PresentFrames(state, false, true); }
BENCHMARK(BM_PresentOneChangedCell);
BENCHMARK(BM_PresentUnchanged);
BENCHMARK(BM_PresentOneChangedCellComposed);
BENCHMARK(BM_PresentUnchangedComposed);
// Every cell changed: one whole redraw of the screen.
void BM_PresentWholeScreenComposed(benchmark::State& state) { PresentFrames(state, true, true, true); }
BENCHMARK(BM_PresentWholeScreenComposed);

// A pick list of 21 rows beside the boxes of the screen behind it (a box
// overlapping its rows, a shadow), scrolled by one row a frame as Down with
// the highlight on the last row does; composed for xterm-256color.
void BM_PresentScrolledList(benchmark::State& state) {
  std::vector<std::string> names;
  for (int k = 0; k < 1000; ++k)
    names.push_back(std::string(k % 3 == 0 ? "Brown" : k % 3 == 1 ? "Clark" : "Smith") + std::to_string(k * 7 % 997) +
                    (k % 2 == 0 ? " Anna" : " Bert") + "          " + std::to_string(k % 23));
  int top = 0;
  auto draw = [&](platform::Pc& pc) {
    platform::Video& v = pc.video;
    v.clear(0x13);
    auto put = [&](int row, int col, const std::string& text, uint8_t attr) {
      for (std::size_t i = 0; i < text.size(); ++i)
        v.at(row, col + static_cast<int>(i)) = platform::Cell{static_cast<uint8_t>(text[i]), attr};
    };
    for (int r = 6; r <= 13; ++r) put(r, 2, r == 6 || r == 13 ? std::string(37, '\xC4') : "\xB3   Select   \xB3", 0x1F);
    put(14, 27, std::string(13, ' '), 0x08);
    for (int k = 0; k < 21; ++k) {
      std::string text = "\xB3 " + names[static_cast<std::size_t>((top + k) % 1000)];
      text.resize(37, ' ');
      put(3 + k, 40, text + "\xB0", k == 20 ? 0x4F : 0x30);
    }
  };
  MeasureFrames(
      state, true, draw,
      [&](platform::Pc& pc) {
        ++top;
        draw(pc);
      },
      false);
}
BENCHMARK(BM_PresentScrolledList);

// Composing the frame of a key typed in the middle of a line: the glyph and
// one digit of the status line, in two colours.
void BM_ComposeTypedKeyFrame(benchmark::State& state) {
  platform::Sgr text, status;
  text.fg = 11, text.bg = 0, status.fg = 1, status.bg = 6;
  platform::FrameComposer composer;
  composer.moveTo(4, 14);
  composer.style(status);
  std::size_t bytes = 0;
  int col = 14;
  for (auto _ : state) {
    composer.frame({platform::CellRun{4, col, 1, text, "x"}, platform::CellRun{24, 19, 1, status, "5"}}, 4, col + 1);
    bytes += composer.take().size();
    col = col == 60 ? 14 : col + 1;
    if (col == 14) composer.moveTo(4, 14);
  }
  state.counters["bytes/frame"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ComposeTypedKeyFrame);

}  // namespace
