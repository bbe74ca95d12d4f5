#pragma once
// Verification of the data directory: record files of whole records within
// the record limit, recip.idx against recip.dat, letter.idx against the
// letter files, a pending deletion, leftover temporary files. The repair
// makes the repairs of the program's start-up and removes leftover
// temporary files, nothing else.
#include <iosfwd>
#include <string>
#include <vector>

// Every problem of the current directory, one line each.
std::vector<std::string> CheckDataDirectory();

// Start-up recovery (an interrupted deletion finished or undone, recip.idx
// made to agree with recip.dat) and leftover temporary files removed. Each
// repair made is described in `done`; a repair that failed in `failed`.
void RepairDataDirectory(std::vector<std::string>& done, std::vector<std::string>& failed);

// The check subcommand: the problems go to `out`. 0 when none is left, 1
// when some are, 2 when a repair could not be made.
int CheckCommand(bool repair, std::ostream& out, std::ostream& err);
