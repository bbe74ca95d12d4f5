// TextEdit under random texts, windows, keys and clicks, checked after
// every event (tests/support/editor_run.h); a broken check stops the run.
// EDITOR_FUZZ_CARRY=pull-up-less-gap or push-down-off-break runs the editor
// with one of the reflow's known-wrong cursor carries, which the checks
// must catch.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/editor_run.h"

namespace {

editor::CarryForTests CarryFromEnvironment() {
  const char* name = std::getenv("EDITOR_FUZZ_CARRY");
  const std::string carry = name ? name : "";
  if (carry == "pull-up-less-gap") return editor::CarryForTests::PullUpLessGap;
  if (carry == "push-down-off-break") return editor::CarryForTests::PushDownOffBreak;
  return editor::CarryForTests::Sound;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const editor::CarryForTests carry = CarryFromEnvironment();
  const std::string broken = editor_run::RunInput(data, size, carry);
  if (!broken.empty()) {
    std::fprintf(stderr, "%s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
