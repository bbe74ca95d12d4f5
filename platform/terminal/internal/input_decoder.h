#pragma once
// The terminal input decoder: bytes read from the terminal, with the time
// they arrived, in; keys in the PC's scan/character convention and mouse
// reports out. Pure: no I/O, no clock of its own, so every timing rule (a
// lone ESC, ESC followed by a key, a stale fragment) is testable.
//
// Two tables do the work: the first turns the many spellings of a key (CSI
// and SS3 forms, rxvt and Linux console variants, the terminal's terminfo
// strings) into one TermKey plus xterm modifier bits; the second turns a
// TermKey and modifiers into the PC key.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc.h"

namespace platform {

enum class TermKey : uint8_t {
  Up, Down, Right, Left, Home, End, Ins, Del, PgUp, PgDn, Begin,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  KeypadEnter, BackTab,
  Count,  // the number of keys above, not a key
};

// Modifier bits as xterm numbers them (its parameter minus 1).
inline constexpr unsigned kModShift = 1, kModAlt = 2, kModCtrl = 4, kModMeta = 8;

// The PC key for a terminal key with modifiers.
Key PcKeyOf(TermKey key, unsigned mods);
// The PC key for a character code (ASCII, or a CP437 code from 128 on when
// foreign) with modifiers; scan 0 when the PC keyboard has no such key.
Key PcKeyOfChar(uint32_t ch, unsigned mods);

struct MouseReport {
  enum class Action : uint8_t { Press, Release, Move };
  Action action = Action::Press;
  // PC button bits: 1 left, 2 right, 4 middle. A release with 0 releases
  // all (the X10 form does not say which).
  uint8_t button = 0;
  int row = 1;  // terminal cell, 1-based; may lie outside the PC screen
  int col = 1;
  bool operator==(const MouseReport&) const = default;
};

struct InputEvent {
  // Text: a character outside ASCII, typed or pasted without modifiers; it
  // goes through the text conversion (TypeForeignText) on its way in.
  // Refused: bytes that are no character (broken UTF-8): the bell says so.
  enum class Kind : uint8_t { Key, Mouse, Suspend, Text, Refused };
  // Where a key or character came from: typed, the first of a bracketed
  // paste, or one of the rest of it. Not part of what the event is (equality).
  enum class Paste : uint8_t { None, First, Rest };
  Kind kind = Kind::Key;
  Key key{};
  MouseReport mouse{};
  char32_t text = 0;
  bool pasted = false;  // Text inside a bracketed paste
  Paste paste = Paste::None;
  bool operator==(const InputEvent& other) const {
    return kind == other.kind && key == other.key && mouse == other.mouse && text == other.text &&
           pasted == other.pasted;
  }
};

// The characters of bytes 0x80-0xFF in a single-byte locale (0: none).
using HighByteTable = std::array<char32_t, 128>;
HighByteTable Latin1HighBytes();

struct DecoderOptions {
  int escDelayMs = 25;     // a lone ESC is the ESC key after this long
  int incompleteMs = 150;  // an unfinished sequence is dropped after this long
  // Bytes from 0x80 on are UTF-8; else each is one character: the one
  // highBytes gives, or the code page 437 character of that code where it
  // gives none.
  bool utf8 = true;
  HighByteTable highBytes = Latin1HighBytes();
  bool suspendKey = true;  // Ctrl+Z (byte 26) suspends instead of typing
};

class InputDecoder {
 public:
  explicit InputDecoder(DecoderOptions options = {});

  // A key string of this terminal (terminfo). It wins over the built-in forms.
  void addKeyString(std::string sequence, TermKey key);

  // Decodes bytes that arrived at nowMs, appending finished events to out.
  // First settles what the time since the last bytes has decided.
  void feed(std::string_view bytes, int64_t nowMs, std::vector<InputEvent>& out);
  // Settles what waiting until nowMs has decided: a lone ESC becomes the ESC
  // key, a stale fragment is dropped.
  void expire(int64_t nowMs, std::vector<InputEvent>& out);
  // Milliseconds from nowMs until expire() has something to decide; -1 when
  // nothing is waiting.
  int msUntilExpiry(int64_t nowMs) const;

  bool pasting() const { return pasting_; }

 private:
  struct Step;
  Step parse(std::string_view buf) const;
  // `extra` holds modifiers known before the sequence (an ESC prefix: Alt).
  Step parseEscape(std::string_view buf, unsigned extra) const;
  Step parseCsi(std::string_view buf, unsigned extra) const;
  Step parseSs3(std::string_view buf, unsigned extra) const;
  Step csiKey(std::string_view params, char final, std::size_t length, unsigned extra) const;
  static Step parseX10Mouse(std::string_view buf);
  static Step parseSgrMouse(std::string_view params, char final, std::size_t length);
  Step parseTyped(std::string_view buf, unsigned mods) const;
  Step parsePasted(std::string_view buf);
  bool matchKeyString(std::string_view buf, unsigned extra, Step& step) const;
  void drain(std::vector<InputEvent>& out);
  bool waitsForPasteEnd() const;

  DecoderOptions options_;
  std::vector<std::pair<std::string, TermKey>> keyStrings_;
  std::string pending_;
  int64_t pendingSinceMs_ = 0;
  bool pasting_ = false;
  bool pasteAfterCr_ = false;
  bool pasteHasKeys_ = false;  // a key of the current paste has been given out
};

}  // namespace platform
