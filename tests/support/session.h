#pragma once
// Scripted sessions for tests: a fresh emulated PC with the scripted backend
// and a fresh temporary directory as the current directory. A test queues
// keys, clicks and time, runs the code under test, and reads back screen
// cells (text and attributes), the cursor and files. The command line run
// in a session works on that directory (PENWRIGHT_DIR is "."), never on the
// user's data directory; a test of the directory rules sets its own.
//
//   Session s;
//   s.type("Smith").key(Enter);
//   EXPECT_TRUE(RunsToTheEnd(s, [&] { text = EditField(text, ctx); }));
//   EXPECT_EQ(s.text(ctx.TopRow, ctx.LeftCol, 5), "Smith");
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/keycodes.h"
#include "platform/pc.h"
#include "platform/terminal/scripted_backend.h"
#include "tests/support/environment.h"

namespace testing_support {

// Named keys as the keyboard buffer holds them (scan code, character code).
struct NamedKey {
  uint8_t scan;
  uint8_t ch;
  uint8_t shift = 0;
};
inline constexpr NamedKey Esc{platform::scan::Esc, platform::ch::Esc};
inline constexpr NamedKey Enter{platform::scan::Enter, platform::ch::Enter};
inline constexpr NamedKey KeypadEnter{platform::scan::KeypadEnter, platform::ch::Enter};
inline constexpr NamedKey Backspace{platform::scan::Backspace, platform::ch::Backspace};
inline constexpr NamedKey Tab{platform::scan::Tab, platform::ch::Tab};
inline constexpr NamedKey ShiftTab{platform::scan::Tab, 0, platform::kLeftShift};
inline constexpr NamedKey Space{platform::scan::Space, 32};
inline constexpr NamedKey F1{platform::scan::F1, 0};
inline constexpr NamedKey F2{platform::scan::F2, 0};
inline constexpr NamedKey F10{platform::scan::F10, 0};
inline constexpr NamedKey Home{platform::scan::Home, 0};
inline constexpr NamedKey End{platform::scan::End, 0};
inline constexpr NamedKey Up{platform::scan::Up, 0};
inline constexpr NamedKey Down{platform::scan::Down, 0};
inline constexpr NamedKey Left{platform::scan::Left, 0};
inline constexpr NamedKey Right{platform::scan::Right, 0};
inline constexpr NamedKey PgUp{platform::scan::PgUp, 0};
inline constexpr NamedKey PgDn{platform::scan::PgDn, 0};
inline constexpr NamedKey Ins{platform::scan::Ins, 0};
inline constexpr NamedKey Del{platform::scan::Del, 0};
inline constexpr NamedKey CtrlLeft{platform::scan::CtrlLeft, 0, platform::kCtrl};
inline constexpr NamedKey CtrlRight{platform::scan::CtrlRight, 0, platform::kCtrl};
inline constexpr NamedKey CtrlEnd{platform::scan::CtrlEnd, 0, platform::kCtrl};
inline constexpr NamedKey CtrlHome{platform::scan::CtrlHome, 0, platform::kCtrl};
inline constexpr NamedKey CtrlPgUp{platform::scan::CtrlPgUp, 0, platform::kCtrl};
inline constexpr NamedKey CtrlPgDn{platform::scan::CtrlPgDn, 0, platform::kCtrl};
// F1..F10 by number.
NamedKey FKey(int n);
// Ctrl+letter (character 1..26 with the letter's scan code).
NamedKey Ctrl(char letter);
// Alt+letter (scan code of the letter, character 0) and Alt+digit (120..129).
NamedKey Alt(char letterOrDigit);

class Session {
 public:
  explicit Session(platform::ScriptedOptions options = {});
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Script building; each returns *this so calls chain.
  Session& type(std::string_view text);  // CP437 bytes, each as the key that types it
  // Bytes as a UTF-8 terminal sends them: typed or pasted text goes through
  // the terminal's decoder and the text conversion the program installed.
  Session& terminal(std::string_view bytes);
  Session& key(NamedKey k, int times = 1);
  Session& key(uint8_t scan, uint8_t ch, uint8_t shift = 0);
  Session& click(int row, int col, int button = 1);  // press and release at one cell
  Session& mouseDown(int row, int col, int button = 1);
  Session& mouseMove(int row, int col);
  Session& mouseUp(int button = 1);
  Session& wait(int ms);
  Session& then(std::function<void()> check);  // runs when the program gets this far
  Session& endingSignal(int sig);               // SIGHUP, SIGTERM, SIGINT reaching the program

  // Runs body. True when it returned; false when the script ran dry while it
  // waited for input (the screen is then as the program left it), or when
  // the program ended by a signal of the script (endedBy() tells which).
  bool run(const std::function<void()>& body);
  int endedBy() const { return endedBy_; }

  // Screen read-back, 1-based.
  std::string text(int row, int col, int length) const;
  std::string rowText(int row) const;  // all 80 characters
  uint8_t attr(int row, int col) const;
  uint8_t ch(int row, int col) const;
  const platform::Cursor& cursor() const;

  // Files in the session's directory.
  const std::filesystem::path& dir() const { return dir_; }
  std::string readFile(const std::string& name) const;  // empty when missing
  bool fileExists(const std::string& name) const;
  void writeFile(const std::string& name, std::string_view bytes) const;

  platform::Pc& pc() { return installation_.get(); }
  platform::ScriptedBackend& script() { return *backend_; }

 private:
  std::filesystem::path previousDir_;
  std::filesystem::path dir_;
  platform::ScriptedBackend* backend_;
  int endedBy_ = 0;
  platform::PcInstallation installation_;
  ScopedEnv dataDirectory_{"PENWRIGHT_DIR", "."};
};

// Runs body; succeeds only when it returned having used the whole script, so
// no check queued with then() was skipped.
::testing::AssertionResult RunsToTheEnd(Session& s, const std::function<void()>& body);

// True when some row of the screen contains `text`.
bool ScreenShows(const Session& s, std::string_view text);

}  // namespace testing_support
