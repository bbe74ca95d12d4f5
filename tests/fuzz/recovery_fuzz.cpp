// Fuzzes the start-up recovery: whatever a deletion journal (temp.jnl) and a
// new-letter note (temp.new) hold, and whichever data and scratch files lie
// beside them, the recovery must not crash, must touch nothing outside the
// data directory, and must leave files that are none of its business alone.
// Without a journal, whatever the note says, the record files and the
// sender's file keep their bytes: a note only ever removes the letter file
// an add would have made.
//
// Input: byte 0 says which files exist (one bit each for recip.dat,
// recip.idx, letter.idx, temp.dat, temp.idx, 1.frm, 2.frm, 3.frm), byte 1
// is the length of the note, then the note, then the journal.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/stores/recovery.h"
#include "platform/pc.h"
#include "platform/terminal/scripted_backend.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void Empty(const std::string& dir);

// A plain array, so the directory is still named when the exit hook runs.
char rootDir[] = "/tmp/recovery_fuzz.XXXXXX";

std::string Root() {
  static const bool made = [] {
    Check(::mkdtemp(rootDir) != nullptr);
    std::atexit([] {
      Empty(rootDir);
      ::rmdir(rootDir);
    });
    return true;
  }();
  (void)made;
  return rootDir;
}

void Write(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  Check(f != nullptr);
  Check(std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
  Check(std::fclose(f) == 0);
}

std::string Read(const std::string& path) {
  std::string bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return "<missing>";
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
  std::fclose(f);
  return bytes;
}

// The names in a directory, sorted into one string.
std::string Listing(const std::string& dir) {
  std::string names;
  DIR* d = ::opendir(dir.c_str());
  Check(d != nullptr);
  while (const dirent* e = ::readdir(d)) names += std::string(e->d_name) + "\n";
  ::closedir(d);
  return names;
}

void Empty(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  Check(d != nullptr);
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = dir + "/" + name;
    struct stat st{};
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      Empty(path);
      ::rmdir(path.c_str());
    } else {
      ::unlink(path.c_str());
    }
  }
  ::closedir(d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::PcInstallation installation(std::make_unique<platform::ScriptedBackend>());
  if (size < 2) return 0;
  const std::string root = Root();
  const std::string dir = root + "/data";
  static const bool made = [&] {
    Check(::mkdir(dir.c_str(), 0700) == 0);
    Check(::mkdir((root + "/sub").c_str(), 0700) == 0);
    Write(root + "/recip.dat", "outside");
    Write(root + "/1.frm", "outside");
    Write(root + "/sub/2.frm", "outside");
    return true;
  }();
  (void)made;
  const std::string outsideBefore = Listing(root) + Listing(root + "/sub");

  Empty(dir);
  const char* names[] = {"recip.dat", "recip.idx", "letter.idx", "temp.dat", "temp.idx", "1.frm", "2.frm", "3.frm"};
  for (int bit = 0; bit < 8; ++bit)
    if (data[0] & (1 << bit)) Write(dir + "/" + names[bit], std::string(names[bit]) + " content");
  ::mkdir((dir + "/sub").c_str(), 0700);
  Write(dir + "/sub/1.frm", "in a subdirectory");
  Write(dir + "/keep.txt", "not ours");
  Write(dir + "/user.dat", "user.dat content");
  const std::size_t noteLength = std::min<std::size_t>(data[1], size - 2);
  const std::string note(reinterpret_cast<const char*>(data + 2), noteLength);
  const std::string journal(reinterpret_cast<const char*>(data + 2 + noteLength), size - 2 - noteLength);
  if (!note.empty()) Write(dir + "/temp.new", note);
  if (!journal.empty()) Write(dir + "/temp.jnl", journal);

  // The fuzzer's own paths (corpus, findings) may be relative: back to its
  // directory afterwards.
  static const std::string home = [] {
    char buffer[4096];
    Check(::getcwd(buffer, sizeof buffer) != nullptr);
    return std::string(buffer);
  }();
  const char* records[] = {"recip.dat", "recip.idx", "letter.idx", "user.dat"};
  std::string recordsBefore[4];
  for (int k = 0; k < 4; ++k) recordsBefore[k] = Read(dir + "/" + records[k]);
  Check(::chdir(dir.c_str()) == 0);
  RecoverAtStartUp();
  Check(::chdir(home.c_str()) == 0);
  // A missing record file may be put back from its scratch file; one that
  // was there is never changed.
  if (journal.empty())
    for (int k = 0; k < 4; ++k)
      if (recordsBefore[k] != "<missing>") Check(Read(dir + "/" + records[k]) == recordsBefore[k]);

  Check(Listing(root) + Listing(root + "/sub") == outsideBefore);
  Check(Read(root + "/recip.dat") == "outside");
  Check(Read(root + "/1.frm") == "outside");
  Check(Read(root + "/sub/2.frm") == "outside");
  Check(Read(dir + "/keep.txt") == "not ours");
  Check(Read(dir + "/sub/1.frm") == "in a subdirectory");
  return 0;
}
