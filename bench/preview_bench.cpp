// Opening the print preview of a one-page letter for the first of 32,767
// tagged recipients: the letter read and merged, the screen saved, the view
// drawn, and ESC putting the screen back.
#include <benchmark/benchmark.h>

#include <string>

#include "app/screens/preview.h"
#include "app/stores/recipient_store.h"
#include "tests/support/session.h"
#include "widgets/screen_defaults.h"

namespace {

constexpr int kRecipients = 32767;

std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// A letter that fills most of a page: a letterhead, placeholders and text.
std::string OnePageLetter() {
  std::string letter = "Writer Wendy\r\n9 Quill Lane\r\nInkton, IN 46000\r\n\r\n<DATE>\r\n\r\n<NAME>\r\n<STREET>\r\n"
                       "<CITY>, <STATE> <ZIP>\r\n\r\nDear <FIRSTNAME>,\r\n\r\n";
  for (int p = 0; p < 12; ++p)
    letter += "We are writing to you about the meeting of the neighbourhood association next month, where "
              "<NOTE1> will be discussed with everybody who lives on <STREET>.\r\n\r\n";
  return letter + "Yours,\r\n<MYNOTE1>\r\n\x1A";
}

}  // namespace

void BM_Preview_OnePageLetter(benchmark::State& state) {
  testing_support::Session s;
  std::string data, index;
  for (int i = 1; i <= kRecipients; ++i) {
    const std::string name = "Name " + std::to_string(i) + " Ann";
    data += Padded(name, 30) + Padded(std::to_string(i) + " Main St", 30) + Padded("Springfield", 20) + "IL" +
            Padded("62701", 10) + Padded("555-0100", 18) + Padded("the new park", 43) + Padded("", 43);
    index += Padded(name, 30);
  }
  s.writeFile("recip.dat", data);
  s.writeFile("recip.idx", index);
  s.writeFile("letter.idx", Padded("Invitation", 50) + Padded("1.frm", 12));
  s.writeFile("1.frm", OnePageLetter());
  AppState app;
  app.recipientCount = kRecipients;
  app.letterCount = 1;
  ScreenContext ctx;
  InitScreenAndMouse(ctx);
  Array<int16_t> tagged(kRecipients);
  for (int i = 1; i <= kRecipients; ++i) tagged[i] = static_cast<int16_t>(kRecipients + 1 - i);
  for (auto _ : state) {
    s.script().key(platform::Key{platform::scan::Esc, 27, 0});
    PreviewLetter(app, ctx, tagged, 1);
  }
}
BENCHMARK(BM_Preview_OnePageLetter)->Unit(benchmark::kMicrosecond);
