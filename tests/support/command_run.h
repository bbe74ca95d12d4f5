#pragma once
// The command line run in the test's own process, as `penwright ARGS...`
// from a shell would run it: its exit status and what it wrote to its two
// streams. Arguments that would start the interactive program give 99.
#include <sstream>
#include <string>
#include <vector>

#include "app/commands/command_line.h"

namespace testing_support {

struct CommandOutcome {
  int status = -1;
  std::string out;
  std::string err;
};

inline CommandOutcome RunPenwright(std::vector<std::string> args) {
  args.insert(args.begin(), "penwright");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  CommandOutcome o;
  o.status = RunCommandLine(static_cast<int>(argv.size()), argv.data(), [] { return 99; }, out, err);
  o.out = out.str();
  o.err = err.str();
  return o;
}

}  // namespace testing_support
