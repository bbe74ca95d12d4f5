/*
 * Feeds scripted input to code under test and reads back the emulated screen and the files it
 * wrote. The builder methods hand their events to the backend, run() then executes the body, and
 * the read-back methods look at the video memory as the body left it. A Session changes the
 * current directory of the whole process, so sessions that overlap must end in the reverse order
 * of their creation.
 */
#include "tests/support/session.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {
namespace {

std::unique_ptr<platform::ScriptedBackend> MakeBackend(platform::ScriptedOptions options,
                                                       platform::ScriptedBackend*& out) {
  auto backend = std::make_unique<platform::ScriptedBackend>(options);
  // Ownership leaves with the returned pointer; the raw copy lets the Session go on scripting the
  // backend after installation_ has taken it.
  out = backend.get();
  return backend;
}

std::filesystem::path MakeTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "penwright-test-XXXXXX").string();
  // mkdtemp writes the final name over the X's in place, so pattern names the new directory
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

}  // namespace

NamedKey FKey(int n) { return NamedKey{static_cast<uint8_t>(platform::scan::F1 + n - 1), 0}; }

NamedKey Ctrl(char letter) {
  // Setting bit 0x20 makes a capital small, so both cases give the same key: 'C' becomes 'c', and
  // 'c' - 'a' + 1 is character 3.
  auto lower = static_cast<uint8_t>(letter | 0x20);
  return NamedKey{platform::ScanCodeOfLetter(lower), static_cast<uint8_t>(lower - 'a' + 1), platform::kCtrl};
}

NamedKey Alt(char c) {
  if (c >= '1' && c <= '9') return NamedKey{static_cast<uint8_t>(platform::scan::AltDigit1 + (c - '1')), 0, platform::kAlt};
  // Zero follows nine, as on the keyboard's digit row, so it lies 9 above AltDigit1.
  if (c == '0') return NamedKey{static_cast<uint8_t>(platform::scan::AltDigit1 + 9), 0, platform::kAlt};
  return NamedKey{platform::ScanCodeOfLetter(static_cast<uint8_t>(c)), 0, platform::kAlt};
}

Session::Session(platform::ScriptedOptions options)
    : previousDir_(std::filesystem::current_path()),
      dir_(MakeTempDir()),
      installation_(MakeBackend(options, backend_)) {
  backend_->attach(installation_.get());
  std::filesystem::current_path(dir_);
}

Session::~Session() {
  // The error_code overloads keep a failed clean-up from throwing out of the destructor. The old
  // directory is restored first, so the process does not stand in the one being removed.
  std::error_code ec;
  std::filesystem::current_path(previousDir_, ec);
  std::filesystem::remove_all(dir_, ec);
}

Session& Session::type(std::string_view text) {
  for (char c : text) {
    auto ch = static_cast<uint8_t>(c);
    uint8_t scan = ch < 128 ? platform::ScanCodeOfChar(ch) : platform::scan::Foreign;
    uint8_t shift = platform::IsShiftedChar(ch) ? platform::kLeftShift : 0;
    // Characters 1 to 26 count as Ctrl with a letter, except 8, 9 and 13, which have keys of their
    // own: Backspace, Tab and Enter.
    if (ch >= 1 && ch <= 26 && ch != 8 && ch != 9 && ch != 13) shift = platform::kCtrl;
    backend_->key(platform::Key{scan, ch, shift});
  }
  return *this;
}

Session& Session::terminal(std::string_view bytes) {
  backend_->terminalBytes(std::string(bytes));
  return *this;
}

Session& Session::key(NamedKey k, int times) {
  for (int i = 0; i < times; ++i) backend_->key(platform::Key{k.scan, k.ch, k.shift});
  return *this;
}

Session& Session::key(uint8_t scan, uint8_t ch, uint8_t shift) {
  backend_->key(platform::Key{scan, ch, shift});
  return *this;
}

Session& Session::click(int row, int col, int button) {
  backend_->mouseDown(button, row, col);
  backend_->mouseUp(button);
  return *this;
}

Session& Session::mouseDown(int row, int col, int button) {
  backend_->mouseDown(button, row, col);
  return *this;
}

Session& Session::mouseMove(int row, int col) {
  backend_->mouseMove(row, col);
  return *this;
}

Session& Session::mouseUp(int button) {
  backend_->mouseUp(button);
  return *this;
}

Session& Session::wait(int ms) {
  backend_->wait(ms);
  return *this;
}

Session& Session::then(std::function<void()> check) {
  backend_->call(std::move(check));
  return *this;
}

Session& Session::endingSignal(int sig) {
  backend_->endingSignal(sig);
  return *this;
}

bool Session::run(const std::function<void()>& body) {
  // Cleared so that a signal from an earlier run is not reported again. Exceptions other than the
  // two caught here pass on to the caller.
  endedBy_ = 0;
  try {
    body();
    return true;
  } catch (const platform::ScriptExhausted&) {
    return false;
  } catch (const platform::ScriptEnded& ended) {
    endedBy_ = ended.signal;
    return false;
  }
}

std::string Session::text(int row, int col, int length) const {
  std::string out;
  const platform::Video& v = installation_.get().video;
  // Turns the 1-based position into a cell index: with 80 columns, row 2, column 5 is cell 84. A
  // long read runs on into the next row and is cut at the end of the screen, so the result can be
  // shorter than length.
  int index = (row - 1) * platform::kScreenCols + (col - 1);
  for (int i = 0; i < length && index + i < platform::kScreenRows * platform::kScreenCols; ++i)
    out.push_back(static_cast<char>(v.cell(index + i).ch));
  return out;
}

std::string Session::rowText(int row) const { return text(row, 1, platform::kScreenCols); }

uint8_t Session::attr(int row, int col) const { return installation_.get().video.at(row, col).attr; }
uint8_t Session::ch(int row, int col) const { return installation_.get().video.at(row, col).ch; }
const platform::Cursor& Session::cursor() const { return installation_.get().video.cursor; }

std::string Session::readFile(const std::string& name) const {
  std::ifstream in(dir_ / name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool Session::fileExists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }

void Session::writeFile(const std::string& name, std::string_view bytes) const {
  std::ofstream out(dir_ / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

::testing::AssertionResult RunsToTheEnd(Session& s, const std::function<void()>& body) {
  if (!s.run(body)) return ::testing::AssertionFailure() << "the flow waited for more input";
  if (!s.script().exhausted()) return ::testing::AssertionFailure() << "the flow ended before the script did";
  return ::testing::AssertionSuccess();
}

bool ScreenShows(const Session& s, std::string_view text) {
  // Rows are searched one at a time, so text that wraps onto the next row is not found.
  for (int row = 1; row <= platform::kScreenRows; ++row)
    if (s.rowText(row).find(text) != std::string::npos) return true;
  return false;
}

}  // namespace testing_support
