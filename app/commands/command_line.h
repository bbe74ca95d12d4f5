#pragma once
// The command line: with no arguments the interactive program; otherwise
// the options and subcommands (import, export, merge, print, envelopes, labels, check, help),
// parsed with CLI11. Everything runs in the data directory: -C DIR, else
// PENWRIGHT_DIR, else the current directory when it holds user.dat, else the
// user's data directory (made on first use). With -C every relative name is
// taken from DIR; otherwise names given stay relative to where the user is.
// The interactive program and the subcommands that write hold the
// directory's lock while they run.
#include <functional>
#include <iosfwd>

// `interactive` runs the full-screen program in the data directory and
// returns its exit status. Returns the process's exit status.
int RunCommandLine(int argc, const char* const* argv, const std::function<int()>& interactive, std::ostream& out,
                   std::ostream& err);
