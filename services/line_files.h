#pragma once
// Text files as arrays of lines (CR LF, Ctrl-Z end mark), and the file test.
#include <cstdint>
#include <string>

#include "platform/array.h"

// Reads lines into elements 1.. of `lines`; `count` receives the number stored.
// 0 on success, -1 on failure (LastError tells why).
int LoadLines(int32_t& count, Array<std::string>& lines, const std::string& fileName);
// Writes `count` lines (0 = all elements) and a Ctrl-Z; `count` receives the
// number written. Replaces the file atomically. 0 on success, -1 on failure.
int SaveLines(int32_t& count, const Array<std::string>& lines, const std::string& fileName);
// -1 when a file matching the name (wildcards ? and *) exists, else 0.
int FileExists(const std::string& fileName);
