// Fuzzes the line-file reader: whatever the file holds, LoadLines must not
// crash and must store exactly what the line-file format gives for the whole
// content, whatever the piece ends of its reading.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "platform/terminal/scripted_backend.h"
#include "services/line_files.h"
#include "services/screen_context.h"
#include "tests/support/line_file_reference.h"

namespace {

const std::string& FilePath() {
  static const std::string path = [] {
    char dir[] = "/tmp/load_lines_fuzz.XXXXXX";
    if (::mkdtemp(dir) == nullptr) std::abort();
    std::string file = std::string(dir) + "/f.frm";
    static const std::string removeDir = dir;
    std::atexit([] {
      ::unlink((removeDir + "/f.frm").c_str());
      ::rmdir(removeDir.c_str());
    });
    return file;
  }();
  return path;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::PcInstallation installation(std::make_unique<platform::ScriptedBackend>());
  if (size == 0) return 0;
  // The first byte sizes the array; the rest is the file.
  const int capacity = data[0] % 64;
  const std::string content(reinterpret_cast<const char*>(data + 1), size - 1);

  FILE* f = std::fopen(FilePath().c_str(), "wb");
  Check(f != nullptr);
  Check(std::fwrite(content.data(), 1, content.size(), f) == content.size());
  Check(std::fclose(f) == 0);

  Array<std::string> lines(capacity);
  for (int i = 1; i <= capacity; ++i) lines[i] = "untouched";
  int32_t count = -1;
  const int result = LoadLines(count, lines, FilePath());

  const testing_support::ExpectedLines e = testing_support::ReadLineFileReference(content, capacity);
  Check(LastError() == e.error);
  Check(result == (e.error == 0 ? 0 : -1));
  Check(count == static_cast<int32_t>(e.lines.size()));
  for (int i = 1; i <= capacity; ++i)
    Check(i <= count ? lines[i] == e.lines[static_cast<std::size_t>(i) - 1] : lines[i] == "untouched");
  return 0;
}
