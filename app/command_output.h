#pragma once
// Where a subcommand's result goes.
#include <ostream>
#include <string>

// To `out` when `path` is empty, otherwise into the file at `path`, replaced
// whole so that a reader never finds half of it. The exit status; a failure
// is reported on `err`.
int WriteCommandOutput(const std::string& path, const std::string& bytes, std::ostream& out, std::ostream& err);
