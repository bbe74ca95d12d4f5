#pragma once
// Text files as arrays of lines (CR LF, Ctrl-Z end mark), and the file test.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/array.h"

// Reads lines into elements 1.. of `lines`; `count` receives the number stored.
// 0 on success, -1 on failure (LastError tells why).
int LoadLines(int32_t& count, Array<std::string>& lines, const std::string& fileName);
// Writes `count` lines (0 = all elements) and a Ctrl-Z; `count` receives the
// number written. Replaces the file atomically. 0 on success, -1 on failure.
int SaveLines(int32_t& count, const Array<std::string>& lines, const std::string& fileName);
// The lines of a letter file: a line ends at CR LF (a CR or an LF alone is
// part of the line), a 0x1A byte or the end of the file ends the text, and a
// line may be of any length. No data, no lines.
std::vector<std::string> SplitLetterLines(std::string_view bytes);
// Reads a letter file into elements 1.. of `lines` by the rules above;
// `count` receives the number of lines. 0 on success; -1 when the file cannot
// be read (LastError 256 + errno) or has more lines than the array (LastError
// -4, and nothing is stored).
// The most a letter file may hold to be read (a letter of the editor's 1300
// lines is far shorter); a longer one is not read (EFBIG).
inline constexpr int64_t kLetterFileLimit = int64_t{16} << 20;

int LoadLetterLines(int32_t& count, Array<std::string>& lines, const std::string& fileName);
// -1 when a file matching the name (wildcards ? and *) exists, else 0.
int FileExists(const std::string& fileName);
