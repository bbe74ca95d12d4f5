#pragma once
// Characters from the terminal that are not ASCII, on their way into the
// keyboard buffer. The application installs its one text conversion
// (romanizing, look-alikes); until it does, a character goes in only when
// code page 437 has it. A run is typed as the keys of its CP437 form, a
// look-alike of several characters as those characters.
#include <functional>
#include <string>
#include <string_view>

#include "platform/pc.h"

namespace platform {

struct TypedText {
  std::string cp437;     // what goes in
  bool refused = false;  // a character had no form and was left out
};

// `wordGoesOn`: the run follows the previous one with no other key between;
// `pasted`: it came in a bracketed paste.
using TypedTextConversion = std::function<TypedText(std::u32string_view run, bool wordGoesOn, bool pasted)>;
void SetTypedTextConversion(TypedTextConversion conversion);

// Types `run` into the keyboard buffer; false when some of it was refused
// (the caller sounds the bell). No control code is ever typed this way.
bool TypeForeignText(Keyboard& keyboard, std::u32string_view run, bool wordGoesOn, bool pasted);

}  // namespace platform
