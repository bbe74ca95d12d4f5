/*
 * Edits one line of text in place on the emulated screen and fills the keyboard's type-ahead
 * buffer. EditField builds a Field from the context and runs its loop: each key is classified,
 * then handled as an extended key or a character, until a handler says it ends the editing. The
 * ending key and the cursor position go back through the same context. The field is a fixed-length
 * buffer padded with the fill character, so each edit must keep its size, and the text is whatever
 * precedes the trailing blanks.
 */
#include "services/field_editor.h"

#include <algorithm>
#include <vector>

#include "platform/keycodes.h"
#include "platform/pc.h"

namespace {

constexpr int kMaxFieldLength = 1022;
constexpr std::size_t kMaxStuffedKeys = 15;

// Scan codes the field editor acts on.
constexpr uint8_t kScanCtrlC = 0x2E;
constexpr uint8_t kScanCtrlBreak = 0;
constexpr uint8_t kFirstKeypadScan = 0x47, kLastKeypadScan = 0x53;
constexpr char kKeypadPrint[] = "789-456+1230.";

// Keeps Ctrl+Break from stopping the program while a field is edited, and
// puts the break handling back on every way out.
class BreakOff {
 public:
  BreakOff() : keyboard_(platform::pc().keyboard), saved_(keyboard_.breakEnabled) { keyboard_.breakEnabled = false; }
  ~BreakOff() { keyboard_.breakEnabled = saved_; }
  BreakOff(const BreakOff&) = delete;
  BreakOff& operator=(const BreakOff&) = delete;

 private:
  platform::Keyboard& keyboard_;
  bool saved_;
};

// A key as the field editor sees it: extended keys have character 0.
struct FieldKey {
  uint8_t scan = 0;
  uint8_t ch = 0;
  bool ctrl = false;
};

FieldKey Classify(const platform::Key& key) {
  FieldKey k{key.scan, key.ch, (key.shift & platform::kCtrl) != 0};
  if (key.scan >= kFirstKeypadScan && key.scan <= kLastKeypadScan) {
    // A keypad key types only the character printed on it (Num Lock on).
    if (key.ch != static_cast<uint8_t>(kKeypadPrint[key.scan - kFirstKeypadScan])) k.ch = 0;
  } else if (key.scan == platform::scan::CtrlLeft || key.scan == platform::scan::CtrlRight) {
    k.ch = 0;
  } else if (platform::IsGreyKeyMarker(key.scan, key.ch)) {
    // Every grey key (Ctrl+End and Ctrl+Home of the cursor block...) is an
    // extended key, never the character 0xE0.
    k.ch = 0;
  }
  // A stuffed 0, 0 pair arrives as the same word, with no shift bits, and so counts as Ctrl+Break
  // too.
  if (key.scan == kScanCtrlBreak && key.ch == 0) k.ctrl = true;  // the break key word
  return k;
}

platform::Key NextKey() {
  // Tests the buffer again after each wait, so a key is taken only when one is there.
  platform::Pc& pc = platform::pc();
  while (pc.keyboard.empty()) pc.waitForInput();
  return pc.keyboard.take();
}

// ---- The field being edited -------------------------------------------------

class Field {
 public:
  Field(std::string_view text, ScreenContext& ctx, int length)
      : ctx_(ctx), n_(length), fill_(static_cast<char>(ctx.FillChar & 0xFF)),
        tab_(ctx.TabWidth < 1 ? 1 : ctx.TabWidth) {
    // Positions 1..N+1; element 0 is unused.
    buf_.assign(static_cast<std::size_t>(n_) + 2, fill_);
    buf_[0] = ' ';
    const std::size_t keep = std::min(text.size(), static_cast<std::size_t>(n_));
    std::copy_n(text.begin(), keep, buf_.begin() + 1);
    // Position N+1, just past the field, is a valid start; a negative Option4 becomes 1.
    p_ = ctx.Option4 != 0 ? std::clamp<int>(ctx.Option4, 1, n_ + 1) : firstWritten();
    insert_ = (platform::pc().keyboard.toggles() & platform::kInsertOn) != 0;
  }

  // Runs until a key ends the editing; returns that key.
  FieldKey edit() {
    for (;;) {
      placeCursor();
      const FieldKey key = Classify(NextKey());
      if (key.ctrl) {
        // Tested before the key is dispatched, so with Option2 set even Ctrl+Left ends the editing
        // instead of moving the cursor.
        if (ctx_.Option2 != 0) return key;
        if (key.scan == kScanCtrlC || key.scan == kScanCtrlBreak) continue;
      }
      if (key.ch == 0 ? onExtendedKey(key) : onCharacter(key)) return key;
    }
  }

  int cursor() const { return p_; }
  // Trailing spaces, fill characters and NULs are dropped, but those between written characters
  // stay.
  std::string text() const { return buf_.substr(1, static_cast<std::size_t>(length())); }

 private:
  char& at(int pos) { return buf_[static_cast<std::size_t>(pos)]; }
  char at(int pos) const { return buf_[static_cast<std::size_t>(pos)]; }
  bool blank(int pos) const { return at(pos) == ' ' || at(pos) == fill_ || at(pos) == '\0'; }

  // L: the last position holding text, 0 when none.
  int length() const {
    int l = n_;
    while (l >= 1 && blank(l)) --l;
    return l;
  }

  int firstWritten() const {
    for (int pos = 1; pos <= n_; ++pos)
      if (at(pos) != ' ' && at(pos) != fill_) return pos;
    return 1;
  }

  void redraw() const { PrintAt(std::string_view(buf_).substr(1, static_cast<std::size_t>(n_)), ctx_); }

  void placeCursor() const {
    const int cols = ctx_.ScreenCols > 0 ? ctx_.ScreenCols : platform::kScreenCols;
    const int cells = platform::kScreenRows * platform::kScreenCols;
    // The field runs on over the row's end: TopRow 2, LeftCol 80 and position 3 on 80 columns give
    // index 161, which is row 3, column 2. The clamp keeps the cursor on the screen.
    const int index = std::clamp((ctx_.TopRow - 1) * cols + (ctx_.LeftCol - 1) + (p_ - 1), 0, cells - 1);
    platform::Cursor& c = platform::pc().video.cursor;
    c.row = index / cols + 1;
    c.col = index % cols + 1;
    c.top = insert_ ? ctx_.InsCursorTop : ctx_.CursorTop;
    c.bottom = insert_ ? ctx_.InsCursorBottom : ctx_.CursorBottom;
    c.visible = true;
  }

  void deleteAt(int pos) {
    if (pos > n_) return;
    buf_.erase(static_cast<std::size_t>(pos), 1);
    // Refilling at N restores the buffer's size and leaves the spare element N+1 where it was.
    buf_.insert(static_cast<std::size_t>(n_), 1, fill_);
    redraw();
  }

  // Moves positions pos.. right by count; what passes N is lost.
  void openAt(int pos, int count, char with) {
    if (count <= 0 || pos > n_) return;
    // With N = 5 and pos = 4, a count of 8 becomes 2, so the erase below removes just what was
    // pushed past N.
    count = std::min(count, n_ - pos + 1);
    buf_.insert(static_cast<std::size_t>(pos), static_cast<std::size_t>(count), with);
    buf_.erase(static_cast<std::size_t>(n_) + 1, static_cast<std::size_t>(count));
  }

  void end() {
    const int l = length();
    if (l == 0) return;
    // When the text fills the field this writes to the spare element N+1, which is why the buffer
    // has one.
    at(l + 1) = ' ';
    redraw();
    p_ = l + 1;
  }

  // Scans in direction d for a space and lands one step beyond it. In "one two", going right from
  // 1 stops at 5, the start of "two"; going left from 7 stops at 3, the end of "one".
  void wordMove(int d) {
    if (d > 0 && at(p_) == fill_) return;
    for (int b = p_ + d;; b += d) {
      if (b == 1) {
        p_ = 1;
      } else if (b >= n_) {
        p_ = n_;
      } else if (at(b) == ' ') {
        p_ = b + d;
      } else if (at(b) == fill_) {
        if (at(b - 1) != fill_) {
          p_ = b;
        } else {
          at(b) = ' ';
          redraw();
          p_ = b + 1;
        }
      } else {
        continue;
      }
      return;
    }
  }

  void tab() {
    // Distance to the next tab stop: with a width of 8, position 3 gives 6, so the target is 9.
    const int t = tab_ - (p_ - 1) % tab_;
    int target = p_ + t;
    if (insert_) {
      openAt(p_, t - 1, ' ');
      target = p_ + t - 1;
      redraw();
    }
    // A stop beyond the text falls back to the position just after its last character.
    if (target <= length())
      p_ = target;
    else
      end();
  }

  // True when the key ends the editing.
  bool onExtendedKey(const FieldKey& key) {
    namespace scan = platform::scan;
    if (key.scan == scan::Ins) {
      insert_ = !insert_;
      return false;
    }
    if (key.scan == scan::Del) {
      deleteAt(p_);
      return false;
    }
    if (ctx_.Option1 != 0) return true;
    switch (key.scan) {
      case scan::Home:
        p_ = 1;
        return false;
      case scan::Left:
        p_ = std::max(1, p_ - 1);
        return false;
      case scan::Right:
        if (p_ < n_) {
          ++p_;
          // Fill stepped over becomes a space, so text typed further right is joined to the rest
          // by spaces.
          if (at(p_) == fill_) {
            at(p_) = ' ';
            redraw();
          }
        }
        return false;
      case scan::End:
        end();
        return false;
      case scan::CtrlLeft:
        // From position 1 the scan would start at element 0, outside the field.
        if (p_ != 1) wordMove(-1);
        return false;
      case scan::CtrlRight:
        wordMove(+1);
        return false;
      case scan::CtrlEnd:
        for (int pos = p_; pos <= n_; ++pos) at(pos) = fill_;
        redraw();
        return false;
      default:
        return true;
    }
  }

  bool onCharacter(const FieldKey& key) {
    switch (key.ch) {
      case platform::ch::Backspace:
        // The cursor steps back first, so from N+1 this deletes the last position.
        if (p_ > 1) deleteAt(--p_);
        return false;
      case platform::ch::Tab:
        if (p_ <= n_ && p_ <= length()) tab();
        return false;
      case platform::ch::Enter:
      case platform::ch::Esc:
        return true;
      default:
        break;
    }
    // Backspace, Tab, Enter and Esc were dealt with above, so they are never text, even with
    // Option3 set.
    if (key.ch < 32 && ctx_.Option3 == 0) return false;
    if (p_ > n_) return false;
    // In insert mode the character at N is pushed out and lost.
    if (insert_) openAt(p_, 1, ' ');
    at(p_) = static_cast<char>(key.ch);
    ++p_;
    redraw();
    return false;
  }

  ScreenContext& ctx_;
  const int n_;
  const char fill_;
  // At least 1, because tab() takes a remainder by it.
  const int tab_;
  std::string buf_;
  // Ranges over 1..N+1; at N+1 typed characters are ignored.
  int p_ = 1;
  bool insert_ = false;
};

}  // namespace

// ---- The services -----------------------------------------------------------

std::string EditField(std::string_view text, ScreenContext& ctx) {
  SetLastError(0);
  // Read as unsigned, so a Count of -1 is 65535 and gets cut to the maximum; the editing still
  // goes ahead, with the error code set.
  int length = static_cast<uint16_t>(ctx.Count);
  if (length > kMaxFieldLength) {
    length = kMaxFieldLength;
    SetLastError(-1);
  }
  const BreakOff breakOff;
  Field field(text, ctx, length);
  const FieldKey ending = field.edit();
  ctx.ScanOrCol = ending.scan;
  ctx.CharOrRow = ending.ch;
  // Option4 is also the starting position, so another call with the same context resumes here.
  ctx.Option4 = static_cast<int16_t>(field.cursor());
  return field.text();
}

// A nonzero byte is a character key; a 0 byte makes the next byte the scan code of an extended
// key. The bytes 'A', 0, 0x47 thus give two keys.
int StuffKeys(std::string_view keys) {
  if (keys.empty()) return -1;
  std::vector<platform::Key> parsed;
  bool ok = true;
  for (std::size_t i = 0; i < keys.size() && ok; ++i) {
    const auto byte = static_cast<uint8_t>(keys[i]);
    if (byte != 0) {
      parsed.push_back(platform::Key{0, byte, 0});
    } else if (i + 1 < keys.size()) {
      parsed.push_back(platform::Key{static_cast<uint8_t>(keys[++i]), 0, 0});
    } else {
      ok = false;  // a lone 0 at the end
    }
    // The limit counts keys, not bytes: 15 extended keys take 30 bytes.
    if (parsed.size() > kMaxStuffedKeys) ok = false;
  }
  if (!ok) parsed.clear();
  // A malformed or overlong string hands over an empty list, never part of its keys; an empty
  // string returned earlier, leaving the buffer alone.
  platform::pc().keyboard.refill(parsed);
  return ok ? 0 : -1;
}
