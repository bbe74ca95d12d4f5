#include "services/line_files.h"

int LoadLines(int32_t& count, Array<std::string>&, const std::string&) {
  count = 0;
  return -1;
}
int SaveLines(int32_t& count, const Array<std::string>&, const std::string&) {
  count = 0;
  return -1;
}
int FileExists(const std::string&) { return 0; }
