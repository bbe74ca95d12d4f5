// The damaged-data corpus (tests/corpus/*/): every case is a data directory
// as another program, a copied disk or a crash may leave it. Each one goes
// through start-up, both pick lists, the editor (left with ESC), a print run
// to a file: target and Quit, with every file summed before and after: the
// session must end, never wait on a file, touch nothing outside its
// directory, and change no file it did not save or announce.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/screens/penwright.h"
#include "tests/app/shell_script.h"
#include "tests/support/fifo_guard.h"

namespace {

namespace fs = std::filesystem;
using namespace app_script;
using testing_support::FifoGuard;
using testing_support::Session;

fs::path CorpusDir() { return fs::path(__FILE__).parent_path().parent_path() / "corpus"; }

std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(CorpusDir(), ec))
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// What an entry is, without following links: the kind, and the bytes' sum
// and size for a regular file or the target of a link.
struct Entry {
  std::string kind;
  std::string detail;
  bool operator==(const Entry&) const = default;
};
using Sums = std::map<std::string, Entry>;

std::string Fnv(const std::string& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return std::to_string(h) + "/" + std::to_string(bytes.size());
}

Sums SumsOf(const fs::path& dir) {
  Sums sums;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& p = it->path();
    const std::string name = fs::relative(p, dir).string();
    switch (fs::symlink_status(p).type()) {
      case fs::file_type::regular: sums[name] = {"file", Fnv(ReadAll(p))}; break;
      case fs::file_type::symlink: sums[name] = {"link", fs::read_symlink(p).string()}; break;
      case fs::file_type::directory: sums[name] = {"dir", ""}; break;
      case fs::file_type::fifo: sums[name] = {"fifo", ""}; break;
      default: sums[name] = {"other", ""}; break;
    }
  }
  return sums;
}

std::string Padded30(const std::string& s) { return Padded(s, 30); }

// Makes what the case's .generate lists (see tests/corpus/make_corpus.py).
void Generate(const fs::path& dir, const fs::path& outside) {
  std::ifstream in(dir / ".generate");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string what, name;
    words >> what >> name;
    const fs::path path = dir / name;
    if (what == "fifo") {
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << line;
    } else if (what == "dir") {
      fs::create_directory(path);
    } else if (what == "symlink") {
      std::string target;
      words >> target;
      if (target.rfind("@outside/", 0) == 0) target = (outside / target.substr(9)).string();
      fs::create_symlink(target, path);
    } else if (what == "records") {
      std::size_t size = 0, count = 0;
      words >> size >> count;
      std::string bytes;
      bytes.reserve(size * count);
      for (std::size_t k = 1; k <= count; ++k) bytes += Padded("Name " + std::to_string(k), size);
      WriteAll(path, bytes);
    } else if (what == "lines") {
      std::size_t count = 0;
      words >> count;
      std::string bytes;
      for (std::size_t k = 1; k <= count; ++k) bytes += "line " + std::to_string(k) + " for <NAME>\r\n";
      WriteAll(path, bytes + "\x1A");
    } else if (!what.empty()) {
      FAIL() << "unknown .generate line: " << line;
    }
  }
  fs::remove(dir / ".generate");
}

bool Shows(const Session& s, const std::string& text) {
  for (int row = 1; row <= 25; ++row)
    if (s.rowText(row).find(text) != std::string::npos) return true;
  return false;
}

// Walks the program by what the screen shows, the way a user would: every
// notice or error is acknowledged, each menu is visited once in turn.
class Walk {
 public:
  explicit Walk(Session& s) : s_(s) {}

  void start() { next(); }

  std::vector<std::string> seen;   // what the walk met, for the failure message
  bool senderSaved = false;        // the personal-data form was saved with F1
  bool indexRebuilt = false;       // the rebuild of recip.idx was announced
  bool quit = false;               // Quit was chosen
  bool editorOpened = false;
  bool printed = false;

 private:
  enum class Stage { Recipients, Letters, Print, Quit };

  void next() {
    if (++steps_ > 400) {
      seen.push_back("too many steps");
      return;  // the script runs dry and the session fails
    }
    s_.then([this] { act(); });
  }

  void keys(std::initializer_list<testing_support::NamedKey> list) {
    for (const auto& k : list) s_.key(k);
  }

  void act() {
    using namespace testing_support;
    // Keys typed but not yet taken: the program is still busy with them (a
    // look at the keyboard in passing), so look again later.
    if (!s_.pc().keyboard.empty()) {
      s_.wait(0);
      return next();
    }
    if (Shows(s_, "recip.idx did not match recip.dat and was rebuilt")) indexRebuilt = true;
    if (Shows(s_, "Press any key to continue")) {
      seen.push_back("notice: " + s_.rowText(11).substr(14, 52) + "|" + s_.rowText(12).substr(14, 52));
      s_.key(Enter);
    } else if (Shows(s_, "PRINTER NOT READY")) {
      seen.push_back("printer not ready");
      s_.key(Enter);
    } else if (s_.text(5, 10, 25) == " Enter Your Personal Data") {
      seen.push_back("personal data form");
      if (formTries_++ == 0) {
        s_.type("Corpus Sender").key(F1);
        senderSaved = true;
      } else {
        s_.key(Esc);  // the save failed once: give up, as a user would
      }
    } else if (Shows(s_, "Discard changes? Y/N")) {
      seen.push_back("discard changes");
      s_.type("y");
    } else if (Shows(s_, "ESC = Abort  F1 = Save")) {
      seen.push_back("editor");
      editorOpened = true;
      keys({CtrlEnd, Up, End, PgUp, Home, CtrlHome, Down, Right});
      s_.type("typed");
      keys({Backspace, Del, Esc});
    } else if (s_.text(12, 6, 13) == "Description :") {
      seen.push_back("description");
      s_.key(Enter);
    } else if (Shows(s_, "Select Recipient to EDIT")) {
      seen.push_back("recipient list");
      keys({End, PgUp, Home, PgDn, Down, Esc});
    } else if (Shows(s_, "Select Letter To Edit")) {
      seen.push_back("letter list");
      keys({Down, Up, Enter});
    } else if (Shows(s_, "TAG Recipients To Receive Letter")) {
      seen.push_back("tag list");
      keys({Space, Down, Space, Enter});
    } else if (Shows(s_, "Select Letter To Print")) {
      seen.push_back("print letter list");
      printed = true;
      s_.key(Enter);
    } else if (s_.rowText(1) == kMainRow) {
      menu('r', 'l', 'p');
    } else if (s_.rowText(1) == kRecipientsRow) {
      subMenu(Stage::Recipients, 'e', Stage::Letters);
    } else if (s_.rowText(1) == kLettersRow) {
      subMenu(Stage::Letters, 'e', Stage::Print);
    } else if (s_.rowText(1) == kProcessRow) {
      subMenu(Stage::Print, 'p', Stage::Quit);
    } else {
      seen.push_back("unknown screen: " + s_.rowText(1));
      if (++unknown_ > 5) return;
      s_.key(Esc);
    }
    next();
  }

  void menu(char recipients, char letters, char process) {
    // The print run returns to the main menu, not to its sub-menu.
    if (stage_ == Stage::Print && opened_) stage_ = Stage::Quit, opened_ = false;
    const char hot = stage_ == Stage::Recipients ? recipients
                     : stage_ == Stage::Letters  ? letters
                     : stage_ == Stage::Print    ? process
                                                 : 'q';
    if (hot == 'q') quit = true;
    seen.push_back(std::string("main menu ") + hot);
    Choose(s_, hot);
  }

  void subMenu(Stage mine, char item, Stage after) {
    if (stage_ == mine && !opened_) {
      opened_ = true;
      seen.push_back(std::string("sub-menu ") + item);
      Choose(s_, item);
      return;
    }
    seen.push_back("sub-menu back");
    if (stage_ == mine) stage_ = after, opened_ = false;
    Choose(s_, 'm');
  }

  Session& s_;
  Stage stage_ = Stage::Recipients;
  bool opened_ = false;
  int steps_ = 0;
  int formTries_ = 0;
  int unknown_ = 0;
};

// The names of recip.dat's counted records, blank-padded: what a rebuilt
// index must hold.
std::string IndexFromData(const std::string& data) {
  const std::size_t length = data.size();
  std::size_t count = length / 196;
  const std::size_t twiceRest = 2 * (length % 196);
  if (twiceRest > 196 || (twiceRest == 196 && count % 2 == 1)) ++count;
  std::string idx;
  for (std::size_t k = 0; k < count; ++k) idx += Padded30(k * 196 < length ? data.substr(k * 196, 30) : "");
  return idx;
}

class Corpus : public ::testing::TestWithParam<std::string> {};

TEST_P(Corpus, ASessionEndsAndChangesOnlyWhatItSaved) {
  Session s;
  const fs::path dir = s.dir();
  const fs::path outside = dir.string() + ".outside";
  fs::create_directory(outside);
  WriteAll(outside / "recip.dat", std::string(196 * 2, 'O'));
  WriteAll(outside / "letter.txt", "Outside <NAME>\r\n\x1A");
  for (const auto& e : fs::directory_iterator(CorpusDir() / GetParam()))
    fs::copy(e.path(), dir / e.path().filename(), fs::copy_options::recursive);
  Generate(dir, outside);
  const fs::path printer = outside / "printed.out";
  setenv("PENWRIGHT_PRINTER", ("file:" + printer.string()).c_str(), 1);

  const Sums before = SumsOf(dir), outsideBefore = SumsOf(outside);
  Walk walk(s);
  walk.start();
  bool ended = false;
  {
    FifoGuard guard(dir);
    ended = s.run([] { RunPenwright(); });
    EXPECT_FALSE(guard.blocked()) << "waited on a FIFO";
  }
  unsetenv("PENWRIGHT_PRINTER");
  std::string trail;
  for (const std::string& step : walk.seen) trail += "\n  " + step;
  EXPECT_TRUE(ended) << "the session did not end:" << trail;
  EXPECT_TRUE(walk.quit || walk.senderSaved) << "never reached Quit:" << trail;

  // Outside the directory: the file target alone changed.
  Sums outsideAfter = SumsOf(outside);
  outsideAfter.erase("printed.out");
  EXPECT_EQ(outsideAfter, outsideBefore) << "touched outside the directory";

  // Inside: only what the session saved or announced.
  const Sums after = SumsOf(dir);
  std::set<std::string> names;
  for (const auto& [name, entry] : before) names.insert(name);
  for (const auto& [name, entry] : after) names.insert(name);
  for (const std::string& name : names) {
    const auto was = before.find(name), is = after.find(name);
    const bool same = was != before.end() && is != after.end() && was->second == is->second;
    if (same) continue;
    if (name == "user.dat" && walk.senderSaved) continue;
    if (name == "recip.idx" && walk.indexRebuilt) {
      EXPECT_EQ(ReadAll(dir / "recip.idx"), IndexFromData(ReadAll(dir / "recip.dat")));
      continue;
    }
    // Editing a letter whose file is missing starts it from the letterhead.
    if (was == before.end() && walk.editorOpened && is->second.kind == "file" &&
        ReadAll(dir / name).find("<DATE>") != std::string::npos)
      continue;
    ADD_FAILURE() << name << " changed though the session saved nothing there:" << trail;
  }
  fs::remove_all(outside);
}

INSTANTIATE_TEST_SUITE_P(Cases, Corpus, ::testing::ValuesIn(CaseNames()), [](const auto& info) {
  std::string name;
  for (char c : info.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
});

// A corpus that went missing must not pass as nothing to run.
TEST(CorpusFixtures, AreFound) { EXPECT_FALSE(CaseNames().empty()) << CorpusDir(); }

}  // namespace
