#pragma once
// The command line: with no arguments the interactive program; otherwise
// the options and subcommands (import, export, merge, print, check, help),
// parsed with CLI11. -C DIR works on the data files in DIR, the interactive
// program included. The interactive program and the subcommands that write
// hold the directory's lock while they run.
#include <functional>
#include <iosfwd>

// `interactive` runs the full-screen program in the current directory and
// returns its exit status. Returns the process's exit status.
int RunCommandLine(int argc, const char* const* argv, const std::function<int()>& interactive, std::ostream& out,
                   std::ostream& err);
