// CPU cost of the editor on the letter screen's largest text: 1,300 lines
// of paragraphs wrapped at 75 columns, empty lines between them. One typed
// character and one Enter in the middle of the letter (and a typed character
// in a letter that uses every line), and the first reflow of the whole letter.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>

#include "editor/edit_session.h"
#include "editor/edit_state.h"
#include "editor/text_model.h"
#include "platform/keycodes.h"
#include "tests/support/session.h"
#include "widgets/key_reader.h"
#include "widgets/screen_defaults.h"

namespace {

constexpr int kCapacity = 1300;
constexpr int kLinesPerParagraph = 5;

// Deterministic words of 2 to 9 letters.
std::string Paragraph(unsigned& seed) {
  std::string text;
  while (static_cast<int>(text.size()) < kLinesPerParagraph * 70) {
    seed = seed * 1103515245u + 12345u;
    const int length = 2 + static_cast<int>((seed >> 16) % 8);
    if (!text.empty()) text.push_back(' ');
    for (int i = 0; i < length; ++i) text.push_back(static_cast<char>('a' + (seed >> (i + 3)) % 26));
  }
  return text;
}

// Paragraphs and empty lines that wrap to a little under 1,300 lines.
Array<std::string> Letter() {
  Array<std::string> lines(kCapacity);
  unsigned seed = 1;
  const int paragraphs = (kCapacity - 40) / (kLinesPerParagraph + 1);
  for (int p = 0; p < paragraphs; ++p) lines[2 * p + 1] = Paragraph(seed);
  return lines;
}

// Every line of the array in use: one short paragraph a line.
Array<std::string> FullLetter() {
  Array<std::string> lines(kCapacity);
  unsigned seed = 7;
  for (int i = 1; i <= kCapacity; ++i) lines[i] = Paragraph(seed).substr(0, 60);
  return lines;
}

ScreenContext LetterScreen() {
  ScreenContext ctx;
  InitScreenAndMouse(ctx);
  ctx.TopRow = 1, ctx.LeftCol = 1, ctx.BottomRow = 25, ctx.RightCol = 80;
  ctx.BoxStyle = 4;
  ctx.EditWidth = 75;
  ctx.TextAttr = 14;
  ctx.ExitOnOutside = -1;
  ctx.WidgetMode = 0;
  return ctx;
}

// An editor on the letter with the cursor in the middle of a paragraph
// near the middle of the text.
class EditorOnLetter {
 public:
  explicit EditorOnLetter(Array<std::string> letter = Letter())
      : ctx_(LetterScreen()), lines_(std::move(letter)), st_(ctx_, title_, lines_) {
    editor::StartEdit(st_);
    st_.insert = true;
    int line = st_.u / 2;
    const bool full = st_.u == st_.n;  // every line is a paragraph of its own
    while (!full && (editor::EndsWithMark(st_.lines[line]) || editor::EndsWithMark(st_.lines[line - 1]))) ++line;
    st_.line = line;
    st_.row = st_.firstRow + 11;
    st_.col = 30;
    st_.redraw = true;
    press("");
  }
  ~EditorOnLetter() { editor::FinishEdit(st_); }

  void press(std::string key) {
    st_.key = std::move(key);
    editor::EditPass(st_);
    while (st_.pendingDelete) {
      st_.key = KeyString(platform::scan::Del, 0);
      editor::EditPass(st_);
    }
  }
  int linesInUse() const { return st_.u; }

 private:
  testing_support::Session session_;
  ScreenContext ctx_;
  std::string title_ = "Letter";
  Array<std::string> lines_;
  editor::EditState st_;
};

void BM_TypedCharacter(benchmark::State& state) {
  EditorOnLetter editor;
  for (auto _ : state) {
    editor.press("x");
    state.PauseTiming();
    editor.press("\b");  // Backspace takes it out again
    state.ResumeTiming();
  }
  state.counters["lines"] = editor.linesInUse();
}
BENCHMARK(BM_TypedCharacter)->Unit(benchmark::kMicrosecond);

// The same with every line of the array in use, where a typed character
// may have to be taken back.
void BM_TypedCharacterFullLetter(benchmark::State& state) {
  EditorOnLetter editor(FullLetter());
  for (auto _ : state) {
    editor.press("x");
    state.PauseTiming();
    editor.press("\b");
    state.ResumeTiming();
  }
  state.counters["lines"] = editor.linesInUse();
}
BENCHMARK(BM_TypedCharacterFullLetter)->Unit(benchmark::kMicrosecond);

void BM_Enter(benchmark::State& state) {
  EditorOnLetter editor;
  for (auto _ : state) {
    editor.press("\r");
    state.PauseTiming();
    editor.press("\b");  // joins the line again
    state.ResumeTiming();
  }
  state.counters["lines"] = editor.linesInUse();
}
BENCHMARK(BM_Enter)->Unit(benchmark::kMicrosecond);

void BM_FirstReflow(benchmark::State& state) {
  testing_support::Session session;
  ScreenContext ctx = LetterScreen();
  const std::string title = "Letter";
  const Array<std::string> letter = Letter();
  int linesInUse = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Array<std::string> lines = letter;
    editor::EditState st(ctx, title, lines);
    state.ResumeTiming();
    editor::StartEdit(st);
    state.PauseTiming();
    linesInUse = st.u;
    editor::FinishEdit(st);
    state.ResumeTiming();
  }
  state.counters["lines"] = linesInUse;
}
BENCHMARK(BM_FirstReflow)->Unit(benchmark::kMicrosecond);

}  // namespace
