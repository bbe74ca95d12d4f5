#pragma once
// Exit statuses of the subcommands.
inline constexpr int kExitOk = 0;
inline constexpr int kExitBadInput = 1;   // bad usage or bad input, nothing written
inline constexpr int kExitFileError = 2;  // a file that cannot be read or written
