// What the one text conversion costs: a 100 KB paste whose every letter must
// be romanized, from the terminal's bytes to the keys in the keyboard
// buffer, against the same paste in letters code page 437 has; and an import
// field's conversion.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/interchange/text_convert.h"
#include "platform/terminal/internal/input_decoder.h"
#include "platform/terminal/typed_text.h"

namespace {

// Words of Greek, Cyrillic and Chinese until `bytes` of UTF-8, in a bracketed paste.
std::string Paste(std::size_t bytes, bool romanized) {
  const std::string words = romanized ? "\u03A0\u03B1\u03C0\u03B1\u03B4\u03BF\u03C0\u03BF\u03CD\u03BB\u03BF\u03C5 "
                                        "\u041C\u0430\u0440\u0438\u044F \u674E \u5C0F\u660E, "
                                      : "M\u00FCller Stra\u00DFe \u00E9t\u00E9 caf\u00E9 na\u00EFve, ";
  std::string paste = "\x1b[200~";
  while (paste.size() < bytes) paste += words;
  return paste + "\x1b[201~";
}

// Decoded in the reads a terminal delivers, each run of characters typed
// through the conversion as the terminal backend does.
void TypePaste(benchmark::State& state, bool romanized) {
  UseTextConversionForTyping();
  const std::string paste = Paste(100 * 1024, romanized);
  std::size_t keys = 0;
  for (auto _ : state) {
    platform::InputDecoder decoder;
    platform::Keyboard keyboard;
    std::vector<platform::InputEvent> events;
    for (std::size_t at = 0; at < paste.size(); at += 4096) {
      events.clear();
      decoder.feed(std::string_view(paste).substr(at, 4096), 0, events);
      bool typedText = false;
      for (std::size_t k = 0; k < events.size(); ++k) {
        if (events[k].kind != platform::InputEvent::Kind::Text) {
          if (events[k].kind == platform::InputEvent::Kind::Key) keyboard.type(events[k].key);
          typedText = false;
          continue;
        }
        std::u32string run;
        for (; k < events.size() && events[k].kind == platform::InputEvent::Kind::Text; ++k) run += events[k].text;
        --k;
        platform::TypeForeignText(keyboard, run, typedText, true);
        typedText = true;
      }
    }
    keys = keyboard.size();
    benchmark::DoNotOptimize(keys);
  }
  state.counters["keys"] = static_cast<double>(keys);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * paste.size()));
}
void BM_Paste100KbRomanized(benchmark::State& state) { TypePaste(state, true); }
void BM_Paste100KbInCodePage437(benchmark::State& state) { TypePaste(state, false); }
BENCHMARK(BM_Paste100KbRomanized)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paste100KbInCodePage437)->Unit(benchmark::kMillisecond);

// One import field of another script, with one converter for the whole run.
void BM_ConvertNameField(benchmark::State& state) {
  TextConverter converter;
  for (auto _ : state) benchmark::DoNotOptimize(converter.toCp437Name("\u041C\u0430\u0440\u0438\u044F \u0418\u0432\u0430\u043D\u043E\u0432\u0430"));
}
BENCHMARK(BM_ConvertNameField);

}  // namespace
