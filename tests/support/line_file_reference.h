#pragma once
// The line-file format read straight from a file's whole content: what the
// piecewise LoadLines must give wherever its pieces end. Shared by the unit
// tests and the fuzz target; needs no test framework.
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct ExpectedLines {
  std::vector<std::string> lines;
  int16_t error = 0;  // the LastError LoadLines leaves
};

inline ExpectedLines ReadLineFileReference(std::string data, int capacity) {
  if (std::size_t mark = data.find('\x1A'); mark != std::string::npos) data.resize(mark);
  std::vector<std::string> raw;
  std::size_t at = 0;
  while (at < data.size()) {
    std::size_t cr = data.find('\r', at);
    if (cr == std::string::npos) {
      raw.push_back(data.substr(at));
      break;
    }
    raw.push_back(data.substr(at, cr - at));
    at = cr + 2;
  }
  if (data.empty()) raw.push_back("");
  ExpectedLines e;
  for (const std::string& line : raw) {
    if (line.size() > 1023) {
      e.error = -1;
      break;
    }
    if (static_cast<int>(e.lines.size()) == capacity) {
      e.error = -4;
      break;
    }
    e.lines.push_back(line);
  }
  return e;
}

}  // namespace testing_support
