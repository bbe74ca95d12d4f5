// TextEdit under random texts, windows, keys and clicks, checked after
// every event (tests/support/editor_run.h); a broken check stops the run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/editor_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string broken = editor_run::RunInput(data, size);
  if (!broken.empty()) {
    std::fprintf(stderr, "%s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
