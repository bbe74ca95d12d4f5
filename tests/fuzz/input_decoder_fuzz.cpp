// The terminal input decoder under arbitrary bytes: it never crashes, every
// event is a real key or a mouse report on a cell, and how the bytes are cut
// into reads does not change what they mean (but for a typed letter's
// accents, below).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/terminal/internal/input_decoder.h"

namespace {

using platform::InputDecoder;
using platform::InputEvent;

std::vector<InputEvent> Decode(const std::string& bytes, std::size_t step) {
  InputDecoder decoder;
  std::vector<InputEvent> out;
  for (std::size_t at = 0; at < bytes.size(); at += step) decoder.feed(bytes.substr(at, step), 0, out);
  if (decoder.msUntilExpiry(0) < -1) std::abort();
  decoder.expire(100000, out);
  return out;
}

// A typed letter goes in at once; only when its combining accents arrive in
// the same read does it come as text to be composed with them. That one
// difference between cuts is meant: the letter is the same key either way.
std::vector<InputEvent> LettersAsKeys(std::vector<InputEvent> events) {
  for (InputEvent& e : events)
    if (e.kind == InputEvent::Kind::Text && e.text < 0x80)
      e = InputEvent{InputEvent::Kind::Key, platform::PcKeyOfChar(e.text, 0)};
  return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t step = 1 + data[0] % 7;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::vector<InputEvent> whole = Decode(bytes, bytes.size() + 1);
  for (const InputEvent& e : whole) {
    if (e.kind == InputEvent::Kind::Key && e.key.scan == 0 && e.key.ch == 0) std::abort();
    if (e.kind == InputEvent::Kind::Mouse && (e.mouse.row < 1 || e.mouse.col < 1)) std::abort();
  }
  if (LettersAsKeys(Decode(bytes, step)) != LettersAsKeys(whole)) std::abort();
  return 0;
}
