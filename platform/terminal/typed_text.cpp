/*
 * Turns a run of non-ASCII characters into CP437 bytes, through the installed conversion or else
 * by exact lookup, and types each byte as a key. A refusal in either stage makes the result false,
 * but what could be converted is still typed.
 */
#include "platform/terminal/typed_text.h"

#include "platform/cp437.h"
#include "platform/terminal/internal/input_decoder.h"

namespace platform {
namespace {

// The conversion the application installed, for the whole process.
TypedTextConversion& Installed() {
  static TypedTextConversion conversion;
  return conversion;
}

TypedText ExactOnly(std::u32string_view run) {
  TypedText t;
  for (char32_t c : run) {
    const int code = TypedUnicodeToCp437(c);
    // A negative code means CP437 lacks the character.
    if (code < 0)
      t.refused = true;
    else
      t.cp437 += static_cast<char>(code);
  }
  return t;
}

}  // namespace

void SetTypedTextConversion(TypedTextConversion conversion) { Installed() = std::move(conversion); }

bool TypeForeignText(Keyboard& keyboard, std::u32string_view run, bool wordGoesOn, bool pasted) {
  const TypedTextConversion& conversion = Installed();
  const TypedText t = conversion ? conversion(run, wordGoesOn, pasted) : ExactOnly(run);
  bool refused = t.refused;
  for (char c : t.cp437) {
    const auto code = static_cast<uint8_t>(c);
    // Controls and the paragraph mark never come from typed text.
    if (code < 32 || code == 127 || code == 255) {
      // Skips this byte alone; the rest of the run still goes in.
      refused = true;
      continue;
    }
    keyboard.type(PcKeyOfChar(code, 0));
  }
  return !refused;
}

}  // namespace platform
