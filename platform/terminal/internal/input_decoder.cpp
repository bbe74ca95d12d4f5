#include "platform/terminal/internal/input_decoder.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "platform/cp437.h"
#include "platform/keycodes.h"

namespace platform {
namespace {

constexpr char kEsc = static_cast<char>(ch::Esc);
constexpr std::size_t kMaxSequence = 64;  // longer unfinished sequences are garbage
constexpr std::string_view kPasteEnd = "\x1b[201~";

// ---- Table 2: canonical key + modifiers -> PC key -------------------------

struct PcForms {
  uint8_t plain, shift, ctrl, alt;
  bool grey;  // a key of the enhanced keyboard's cursor block: character 0xE0
};

// F1..F10: their shifted, Ctrl and Alt forms follow in steps of one.
constexpr PcForms FunctionKey(int n) {
  const auto step = static_cast<uint8_t>(n - 1);
  return {static_cast<uint8_t>(scan::F1 + step), static_cast<uint8_t>(scan::ShiftF1 + step),
          static_cast<uint8_t>(scan::CtrlF1 + step), static_cast<uint8_t>(scan::AltF1 + step), false};
}

// Indexed by TermKey.
constexpr auto kPcKeys = std::to_array<PcForms>({
    {scan::Up, scan::Up, scan::CtrlUp, scan::AltUp, true},
    {scan::Down, scan::Down, scan::CtrlDown, scan::AltDown, true},
    {scan::Right, scan::Right, scan::CtrlRight, scan::AltRight, true},
    {scan::Left, scan::Left, scan::CtrlLeft, scan::AltLeft, true},
    {scan::Home, scan::Home, scan::CtrlHome, scan::AltHome, true},
    {scan::End, scan::End, scan::CtrlEnd, scan::AltEnd, true},
    {scan::Ins, scan::Ins, scan::CtrlIns, scan::AltIns, true},
    {scan::Del, scan::Del, scan::CtrlDel, scan::AltDel, true},
    {scan::PgUp, scan::PgUp, scan::CtrlPgUp, scan::AltPgUp, true},
    {scan::PgDn, scan::PgDn, scan::CtrlPgDn, scan::AltPgDn, true},
    {scan::Keypad5, scan::Keypad5, scan::CtrlKeypad5, 0, false},  // Begin
    FunctionKey(1), FunctionKey(2), FunctionKey(3), FunctionKey(4), FunctionKey(5),
    FunctionKey(6), FunctionKey(7), FunctionKey(8), FunctionKey(9), FunctionKey(10),
    {scan::F11, scan::ShiftF11, scan::CtrlF11, scan::AltF11, false},
    {scan::F12, scan::ShiftF12, scan::CtrlF12, scan::AltF12, false},
    {scan::KeypadEnter, scan::KeypadEnter, scan::KeypadEnter, scan::AltKeypadEnter, false},
    {scan::Tab, scan::Tab, scan::Tab, scan::Tab, false},  // Shift+Tab
});
static_assert(kPcKeys.size() == static_cast<std::size_t>(TermKey::Count), "one row per TermKey");

uint8_t ShiftBits(unsigned mods) {
  uint8_t bits = 0;
  if (mods & kModShift) bits |= kLeftShift;
  if (mods & kModCtrl) bits |= kCtrl;
  if (mods & (kModAlt | kModMeta)) bits |= kAlt;
  return bits;
}

bool HasAlt(unsigned mods) { return (mods & (kModAlt | kModMeta)) != 0; }

Key Make(uint8_t scanCode, uint8_t ch, unsigned mods) { return Key{scanCode, ch, ShiftBits(mods)}; }

// Alt with a key of the typing block: the character is 0; the digit row has
// codes of its own.
Key AltOfChar(uint8_t c, unsigned mods) {
  uint8_t s = ScanCodeOfChar(c);
  if (s >= 2 && s <= 11) return Make(static_cast<uint8_t>(scan::AltDigit1 + s - 2), 0, mods);
  if (s == 12) return Make(scan::AltMinus, 0, mods);
  if (s == 13) return Make(scan::AltEquals, 0, mods);
  if (c == ' ') return Make(scan::Space, ' ', mods);
  return Make(s, 0, mods);
}

// The sign and digit keys that give a code with Ctrl on the PC: the key's
// scan code and the control character it types. A terminal sends the same
// control character for Ctrl and the key, or the key itself in a CSI-u or
// modifyOtherKeys form.
struct CtrlSign {
  char sign, shifted;  // what the key types alone and with Shift ('\0': only the sign)
  uint8_t scanCode;
  uint8_t code;
};
constexpr std::array<CtrlSign, 6> kCtrlSigns{{
    {'2', '@', 3, 0},        // NUL
    {'6', '^', 7, 30},       // RS
    {'-', '_', 12, 31},      // US
    {'[', '\0', 26, 27},     // ESC: as a byte it is the ESC key
    {']', '\0', 27, 29},     // GS
    {'\\', '\0', 43, 28},    // FS
}};

// Ctrl with a sign or digit key: only the ones the PC gives a code.
Key CtrlOfSign(uint8_t c, unsigned mods) {
  if (c == ' ') return Make(scan::Space, ' ', mods);
  for (const CtrlSign& key : kCtrlSigns)
    if (c == static_cast<uint8_t>(key.sign) || (key.shifted != '\0' && c == static_cast<uint8_t>(key.shifted)))
      return Make(key.scanCode, key.code, mods);
  return Key{};
}

// Control bytes as a terminal sends them for keys of the typing block.
Key KeyOfControl(uint8_t c, unsigned mods) {
  const bool alt = HasAlt(mods), ctrl = (mods & kModCtrl) != 0;
  switch (c) {
    case ch::Backspace: case 127:
      return Make(scan::Backspace, alt ? 0 : (ctrl ? 127 : ch::Backspace), mods);
    case ch::Tab:
      if (mods & kModShift) return Make(scan::Tab, 0, mods | kModShift);
      return alt ? Make(scan::AltTab, 0, mods) : (ctrl ? Make(scan::CtrlTab, 0, mods) : Make(scan::Tab, ch::Tab, mods));
    case 10: case ch::Enter:
      return Make(scan::Enter, alt ? 0 : (ctrl ? 10 : ch::Enter), mods);
    case ch::Esc:
      return Make(scan::Esc, alt ? 0 : ch::Esc, mods);
    default:
      for (const CtrlSign& key : kCtrlSigns)
        if (c == key.code) return Make(key.scanCode, key.code, mods | kModCtrl);
      // 1..26: Ctrl+letter
      return Make(ScanCodeOfLetter(static_cast<uint8_t>('a' + c - 1)), alt ? 0 : c, mods | kModCtrl);
  }
}

// ---- Table 1: the spellings of keys ---------------------------------------

struct LetterForm {
  char final;
  TermKey key;
  unsigned mods;
};

// CSI and SS3 final letters (xterm, VT100 application mode).
constexpr std::array<LetterForm, 12> kLetterForms{{
    {'A', TermKey::Up, 0}, {'B', TermKey::Down, 0}, {'C', TermKey::Right, 0}, {'D', TermKey::Left, 0},
    {'H', TermKey::Home, 0}, {'F', TermKey::End, 0}, {'E', TermKey::Begin, 0},
    {'P', TermKey::F1, 0}, {'Q', TermKey::F2, 0}, {'R', TermKey::F3, 0}, {'S', TermKey::F4, 0},
    {'Z', TermKey::BackTab, kModShift},
}};
// rxvt: CSI a..d are Shift+arrows, SS3 a..d Ctrl+arrows.
constexpr std::string_view kRxvtArrows = "abcd";
constexpr std::array<TermKey, 4> kRxvtArrowKeys{TermKey::Up, TermKey::Down, TermKey::Right, TermKey::Left};

struct TildeForm {
  int number;
  TermKey key;
  unsigned mods;
};

// CSI number ~ (xterm, VT220), with rxvt's and the Linux console's extras.
constexpr std::array<TildeForm, 28> kTildeForms{{
    {1, TermKey::Home, 0}, {2, TermKey::Ins, 0}, {3, TermKey::Del, 0}, {4, TermKey::End, 0},
    {5, TermKey::PgUp, 0}, {6, TermKey::PgDn, 0},
    {7, TermKey::Home, 0}, {8, TermKey::End, 0},  // rxvt
    {11, TermKey::F1, 0}, {12, TermKey::F2, 0}, {13, TermKey::F3, 0}, {14, TermKey::F4, 0},  // rxvt, old xterm
    {15, TermKey::F5, 0}, {17, TermKey::F6, 0}, {18, TermKey::F7, 0}, {19, TermKey::F8, 0},
    {20, TermKey::F9, 0}, {21, TermKey::F10, 0}, {23, TermKey::F11, 0}, {24, TermKey::F12, 0},
    // Linux console and rxvt: Shift+F3 .. Shift+F10
    {25, TermKey::F3, kModShift}, {26, TermKey::F4, kModShift}, {28, TermKey::F5, kModShift},
    {29, TermKey::F6, kModShift}, {31, TermKey::F7, kModShift}, {32, TermKey::F8, kModShift},
    {33, TermKey::F9, kModShift}, {34, TermKey::F10, kModShift},
}};

// SS3 keys of the numeric keypad in application mode, as the characters printed on them.
constexpr std::string_view kKeypadFinals = "jklmnopqrstuvwxyX";
constexpr std::string_view kKeypadChars = "*+,-./0123456789=";

// The byte that ends an escape sequence; anything else breaks one off.
bool IsFinal(char c) { return c >= 0x40 && c <= 0x7E; }

unsigned ModsOfParam(int p) { return p >= 2 ? static_cast<unsigned>(p - 1) & 15u : 0u; }

// Numeric parameters of a CSI sequence; an empty one is -1. Sub-parameters
// after ':' are ignored.
std::vector<int> ParseParams(std::string_view text) {
  std::vector<int> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view field = text.substr(start, end - start);
    field = field.substr(0, field.find(':'));
    int value = -1;
    if (!field.empty()) std::from_chars(field.data(), field.data() + field.size(), value);
    out.push_back(value);
    start = end + 1;
  }
  return out;
}

int Param(const std::vector<int>& p, std::size_t i) { return i < p.size() ? p[i] : -1; }

// Decodes one UTF-8 character: its length, 0 when more bytes are needed,
// -1 when the first byte starts no valid character.
int DecodeUtf8(std::string_view s, char32_t& cp) {
  auto b0 = static_cast<uint8_t>(s[0]);
  int len = b0 >= 0xC2 && b0 <= 0xDF ? 2 : b0 >= 0xE0 && b0 <= 0xEF ? 3 : b0 >= 0xF0 && b0 <= 0xF4 ? 4 : -1;
  if (len < 0) return -1;
  cp = b0 & (0x7F >> len);
  for (int i = 1; i < len; ++i) {
    if (static_cast<std::size_t>(i) >= s.size()) return 0;
    auto b = static_cast<uint8_t>(s[static_cast<std::size_t>(i)]);
    if ((b & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (b & 0x3F);
  }
  if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return -1;
  return len;
}

// The first byte of a combining accent's UTF-8.
bool IsAccentLead(char c) { return c == '\xCC' || c == '\xCD'; }

// The UTF-8 of a combining accent (U+0300-U+036F) starts `s`.
bool IsCombiningAccent(std::string_view s) {
  const auto b0 = static_cast<uint8_t>(s[0]), b1 = static_cast<uint8_t>(s[1]);
  return (b0 == 0xCC && b1 >= 0x80 && b1 <= 0xBF) || (b0 == 0xCD && b1 >= 0x80 && b1 <= 0xAF);
}

// A Unicode character typed with modifiers.
Key KeyOfCodepoint(char32_t cp, unsigned mods) {
  if (cp < 128) return PcKeyOfChar(cp, mods);
  int code = TypedUnicodeToCp437(cp);
  return code < 0 ? Key{} : PcKeyOfChar(static_cast<uint32_t>(code), mods);
}

}  // namespace

HighByteTable Latin1HighBytes() {
  HighByteTable table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<char32_t>(0x80 + i);
  return table;
}

Key PcKeyOf(TermKey key, unsigned mods) {
  const PcForms& f = kPcKeys[static_cast<std::size_t>(key)];
  const bool alt = HasAlt(mods), ctrl = (mods & kModCtrl) != 0, shift = (mods & kModShift) != 0;
  uint8_t s = alt ? f.alt : ctrl ? f.ctrl : shift ? f.shift : f.plain;
  uint8_t code = (f.grey && !alt) ? kGreyKey : 0;
  if (key == TermKey::KeypadEnter && !alt) code = ctrl ? 10 : ch::Enter;
  if (key == TermKey::BackTab) mods |= kModShift;
  return Make(s, code, mods);
}

Key PcKeyOfChar(uint32_t ch, unsigned mods) {
  if (ch >= 128) return ch <= 255 ? Make(scan::Foreign, static_cast<uint8_t>(ch), mods) : Key{};
  auto c = static_cast<uint8_t>(ch);
  if (c < 32 || c == 127) return KeyOfControl(c, mods);
  if ((mods & kModShift) && c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
  if (IsShiftedChar(c)) mods |= kModShift;
  if (HasAlt(mods)) return AltOfChar(c, mods);
  if (mods & kModCtrl) {
    uint8_t letter = ScanCodeOfLetter(c);
    return letter != 0 ? Make(letter, static_cast<uint8_t>(c & 31), mods) : CtrlOfSign(c, mods);
  }
  return Make(ScanCodeOfChar(c), c, mods);
}

// ---- The decoder -----------------------------------------------------------

struct InputDecoder::Step {
  enum class Status : uint8_t { NeedMore, Done };
  Status status = Status::Done;
  std::size_t length = 0;
  bool hasEvent = false;
  InputEvent event{};
  bool pasteStart = false;
  bool pasteEnd = false;

  static Step needMore() { return Step{Status::NeedMore}; }
  static Step swallow(std::size_t n) { return Step{Status::Done, n}; }
  static Step key(std::size_t n, Key k) {
    Step s{Status::Done, n};
    s.hasEvent = k.scan != 0 || k.ch != 0;  // keys the PC has no code for have no effect
    s.event.key = k;
    return s;
  }
  static Step other(std::size_t n, InputEvent::Kind kind, char32_t text = 0) {
    Step s{Status::Done, n};
    s.hasEvent = true;
    s.event.kind = kind;
    s.event.text = text;
    return s;
  }
  static Step mouse(std::size_t n, MouseReport::Action action, uint8_t button, int row, int col) {
    Step s{Status::Done, n};
    s.hasEvent = true;
    s.event.kind = InputEvent::Kind::Mouse;
    s.event.mouse = MouseReport{action, button, row, col};
    return s;
  }
};

namespace {

using Action = MouseReport::Action;

// Button code of xterm's mouse reports (low two bits) as PC button bits.
constexpr std::array<uint8_t, 4> kButtonBits{1, 4, 2, 0};

}  // namespace

InputDecoder::InputDecoder(DecoderOptions options) : options_(options) {}

void InputDecoder::addKeyString(std::string sequence, TermKey key) {
  if (sequence.size() < 2 || sequence[0] != kEsc) return;  // single bytes are typed keys
  keyStrings_.emplace_back(std::move(sequence), key);
}

bool InputDecoder::matchKeyString(std::string_view buf, unsigned extra, Step& step) const {
  std::size_t best = 0;
  bool longer = false;
  for (const auto& [seq, key] : keyStrings_) {
    if (buf.starts_with(seq) && seq.size() > best) {
      best = seq.size();
      step = Step::key(best, PcKeyOf(key, extra));
    } else if (seq.size() > buf.size() && std::string_view(seq).starts_with(buf)) {
      longer = true;
    }
  }
  if (best == 0 && longer) step = Step::needMore();
  return best != 0 || longer;
}

InputDecoder::Step InputDecoder::parse(std::string_view buf) const {
  return buf[0] == kEsc ? parseEscape(buf, 0) : parseTyped(buf, 0);
}

InputDecoder::Step InputDecoder::parseEscape(std::string_view buf, unsigned extra) const {
  if (buf.size() < 2) return Step::needMore();
  Step step;
  if (matchKeyString(buf, extra, step)) return step;
  if (buf[1] == '[') return parseCsi(buf, extra);
  if (buf[1] == 'O') return parseSs3(buf, extra);
  if (buf[1] == kEsc) {
    // ESC before a sequence: Alt with that key (rxvt); otherwise two ESCs.
    if (buf.size() < 3) return Step::needMore();
    if (buf[2] != '[' && buf[2] != 'O') return Step::key(1, PcKeyOfChar(ch::Esc, 0));
    step = parseEscape(buf.substr(1), kModAlt);
    if (step.status == Step::Status::Done) step.length += 1;
    return step;
  }
  step = parseTyped(buf.substr(1), kModAlt);  // ESC then a key: Alt with it
  if (step.status == Step::Status::Done) step.length += 1;
  return step;
}

InputDecoder::Step InputDecoder::parseCsi(std::string_view buf, unsigned extra) const {
  if (buf.size() < 3) return Step::needMore();
  if (buf[2] == '[') {  // Linux console F1..F5: ESC [ [ A..E
    if (buf.size() < 4) return Step::needMore();
    if (buf[3] >= 'A' && buf[3] <= 'E')
      return Step::key(4, PcKeyOf(static_cast<TermKey>(static_cast<int>(TermKey::F1) + buf[3] - 'A'), extra));
    return Step::swallow(IsFinal(buf[3]) ? 4 : 3);
  }
  if (buf[2] == 'M') return parseX10Mouse(buf);
  std::size_t i = 2;
  while (i < buf.size() && buf[i] >= 0x30 && buf[i] <= 0x3F) ++i;
  // Garbage that never ends: cut at a fixed length, however the reads fell.
  if (i >= kMaxSequence) return Step::swallow(kMaxSequence);
  const std::size_t paramsEnd = i;
  std::string_view params = buf.substr(2, paramsEnd - 2);
  const bool plain = params.empty() || (params[0] >= '0' && params[0] <= ';');
  // rxvt ends Shift+key forms with '$', which is otherwise an intermediate byte.
  if (i < buf.size() && buf[i] == '$' && plain && !params.empty()) {
    int n = Param(ParseParams(params), 0);
    for (const TildeForm& f : kTildeForms)
      if (f.number == n) return Step::key(i + 1, PcKeyOf(f.key, f.mods | kModShift | extra));
    return Step::swallow(i + 1);
  }
  while (i < buf.size() && buf[i] >= 0x20 && buf[i] <= 0x2F) ++i;
  if (i >= kMaxSequence) return Step::swallow(kMaxSequence);
  if (i >= buf.size()) return Step::needMore();
  const char final = buf[i];
  const std::size_t length = i + 1;
  if (!IsFinal(final)) return Step::swallow(i);  // broken off: drop up to the stray byte
  if (i != paramsEnd) return Step::swallow(length);          // intermediates: no key of ours

  if (!params.empty() && params[0] == '<') return parseSgrMouse(params.substr(1), final, length);
  if (!plain) return Step::swallow(length);  // replies and private forms
  return csiKey(params, final, length, extra);
}

// The key of a complete CSI sequence with plain parameters.
InputDecoder::Step InputDecoder::csiKey(std::string_view params, char final, std::size_t length, unsigned extra) const {
  std::vector<int> p = ParseParams(params);
  const unsigned mods = ModsOfParam(Param(p, 1)) | extra;
  switch (final) {
    case '~': case '^': case '@': {
      int n = Param(p, 0);
      if (final == '~' && n == 200) {
        Step s = Step::swallow(length);
        s.pasteStart = true;
        return s;
      }
      if (final == '~' && n == 27 && p.size() >= 3)  // modifyOtherKeys: CSI 27 ; mods ; code ~
        return Param(p, 2) < 1 ? Step::swallow(length)
                               : Step::key(length, KeyOfCodepoint(static_cast<char32_t>(Param(p, 2)), mods));
      const unsigned rxvt = final == '^' ? kModCtrl : final == '@' ? kModCtrl | kModShift : 0;
      for (const TildeForm& f : kTildeForms)
        if (f.number == n) return Step::key(length, PcKeyOf(f.key, f.mods | mods | rxvt));
      return Step::swallow(length);
    }
    case 'u':  // CSI-u: CSI code ; mods u
      return Param(p, 0) < 1 ? Step::swallow(length)
                             : Step::key(length, KeyOfCodepoint(static_cast<char32_t>(Param(p, 0)), mods));
    default:
      break;
  }
  for (const LetterForm& f : kLetterForms)
    if (f.final == final) return Step::key(length, PcKeyOf(f.key, f.mods | mods));
  if (std::size_t k = kRxvtArrows.find(final); k != std::string_view::npos && params.empty())
    return Step::key(length, PcKeyOf(kRxvtArrowKeys[k], kModShift | extra));
  return Step::swallow(length);
}

// X10 mouse: ESC [ M button x y, each plus 32.
InputDecoder::Step InputDecoder::parseX10Mouse(std::string_view buf) {
  if (buf.size() < 6) return Step::needMore();
  int cb = static_cast<uint8_t>(buf[3]) - 32;
  int col = static_cast<uint8_t>(buf[4]) - 32, row = static_cast<uint8_t>(buf[5]) - 32;
  if (cb < 0 || (cb & 64) || col < 1 || row < 1) return Step::swallow(6);  // wheel or no cell
  uint8_t bit = kButtonBits[static_cast<std::size_t>(cb & 3)];
  if (cb & 32) return Step::mouse(6, Action::Move, bit, row, col);
  return Step::mouse(6, bit == 0 ? Action::Release : Action::Press, bit, row, col);
}

// SGR mouse: ESC [ < button ; x ; y, then M for a press or move, m for a release.
InputDecoder::Step InputDecoder::parseSgrMouse(std::string_view params, char final, std::size_t length) {
  std::vector<int> p = ParseParams(params);
  int b = Param(p, 0), col = Param(p, 1), row = Param(p, 2);
  if ((final != 'M' && final != 'm') || b < 0 || col < 1 || row < 1 || (b & 64)) return Step::swallow(length);
  uint8_t bit = kButtonBits[static_cast<std::size_t>(b & 3)];
  if (final == 'm') return Step::mouse(length, Action::Release, bit, row, col);
  if (b & 32) return Step::mouse(length, Action::Move, bit, row, col);
  return bit == 0 ? Step::swallow(length) : Step::mouse(length, Action::Press, bit, row, col);
}

InputDecoder::Step InputDecoder::parseSs3(std::string_view buf, unsigned extra) const {
  std::size_t i = 2;
  while (i < buf.size() && ((buf[i] >= '0' && buf[i] <= '9') || buf[i] == ';')) ++i;
  if (i >= kMaxSequence) return Step::swallow(kMaxSequence);
  if (i >= buf.size()) return Step::needMore();
  const char final = buf[i];
  if (!IsFinal(final)) return Step::swallow(i);  // broken off: the stray byte starts the next key
  const std::size_t length = i + 1;
  std::vector<int> p = ParseParams(buf.substr(2, i - 2));
  const unsigned mods = ModsOfParam(p.back()) | extra;
  if (final == 'M') return Step::key(length, PcKeyOf(TermKey::KeypadEnter, mods));
  for (const LetterForm& f : kLetterForms)
    if (f.final == final) return Step::key(length, PcKeyOf(f.key, f.mods | mods));
  if (std::size_t k = kRxvtArrows.find(final); k != std::string_view::npos)
    return Step::key(length, PcKeyOf(kRxvtArrowKeys[k], kModCtrl | extra));
  if (std::size_t k = kKeypadFinals.find(final); k != std::string_view::npos)
    return Step::key(length, PcKeyOfChar(static_cast<uint8_t>(kKeypadChars[k]), mods));
  return Step::swallow(length);
}

InputDecoder::Step InputDecoder::parseTyped(std::string_view buf, unsigned mods) const {
  if (buf.empty()) return Step::needMore();
  auto b = static_cast<uint8_t>(buf[0]);
  if (b == 26 && options_.suspendKey && mods == 0) {
    Step s = Step::swallow(1);
    s.hasEvent = true;
    s.event.kind = InputEvent::Kind::Suspend;
    return s;
  }
  if (b < 0x80) {
    // A letter with combining accents after it (text from a Mac is often
    // written so) goes in with them, as the one letter they make.
    // In a paste the letter waits for what follows; typed, it goes at once
    // and only a read that holds its accents too composes them.
    if (options_.utf8 && mods == 0 && std::isalpha(b)) {
      if (buf.size() < 3 && pasting_ && (buf.size() == 1 || IsAccentLead(buf[1]))) return Step::needMore();
      if (buf.size() >= 3 && IsCombiningAccent(buf.substr(1))) return Step::other(1, InputEvent::Kind::Text, b);
    }
    return Step::key(1, PcKeyOfChar(b, mods));
  }
  char32_t cp = 0;
  std::size_t len = 1;
  if (!options_.utf8) {
    cp = options_.highBytes[static_cast<std::size_t>(b - 0x80)];
    if (cp == 0) {  // a byte this locale leaves undefined: its code page 437 character
      if (b == 0xFF) return Step::other(1, InputEvent::Kind::Refused);  // the paragraph mark
      return Step::key(1, PcKeyOfChar(b, mods));
    }
  } else {
    const int n = DecodeUtf8(buf, cp);
    if (n == 0) return Step::needMore();
    if (n < 0) return Step::other(1, InputEvent::Kind::Refused);
    len = static_cast<std::size_t>(n);
  }
  // With Alt or Ctrl a character is a key of its own; plain, it is text.
  if (mods != 0) return Step::key(len, KeyOfCodepoint(cp, mods));
  return Step::other(len, InputEvent::Kind::Text, cp);
}

InputDecoder::Step InputDecoder::parsePasted(std::string_view buf) {
  auto b = static_cast<uint8_t>(buf[0]);
  if (b == static_cast<uint8_t>(kEsc)) {
    if (buf.starts_with(kPasteEnd)) {
      Step s = Step::swallow(kPasteEnd.size());
      s.pasteEnd = true;
      return s;
    }
    if (kPasteEnd.starts_with(buf)) return Step::needMore();
    return Step::swallow(1);  // a stray ESC inside a paste is not a key
  }
  const bool afterCr = pasteAfterCr_;
  Step s;
  if (b == '\n' && afterCr)
    s = Step::swallow(1);  // CR LF is one line break
  else if (b == '\r' || b == '\n' || b == '\t')
    s = Step::key(1, PcKeyOfChar(b, 0));
  else if (b < 32 || b == 127)
    s = Step::swallow(1);  // other control bytes in pasted text are dropped
  else
    s = parseTyped(buf, 0);
  if (s.status == Step::Status::Done) pasteAfterCr_ = b == '\r';
  if (s.hasEvent && s.event.kind == InputEvent::Kind::Text) s.event.pasted = true;
  return s;
}

void InputDecoder::drain(std::vector<InputEvent>& out) {
  std::size_t at = 0;  // consumed bytes are erased once at the end: a long paste stays linear
  while (at < pending_.size()) {
    std::string_view rest = std::string_view(pending_).substr(at);
    Step s = pasting_ ? parsePasted(rest) : parse(rest);
    if (s.status == Step::Status::NeedMore) break;
    const bool pasted = pasting_ && !s.pasteEnd;
    if (s.pasteStart) pasting_ = true, pasteAfterCr_ = false, pasteHasKeys_ = false;
    if (s.pasteEnd) pasting_ = false;
    if (s.hasEvent) {
      if (pasted && (s.event.kind == InputEvent::Kind::Key || s.event.kind == InputEvent::Kind::Text)) {
        s.event.paste = pasteHasKeys_ ? InputEvent::Paste::Rest : InputEvent::Paste::First;
        pasteHasKeys_ = true;
      }
      out.push_back(s.event);
    }
    at += std::max<std::size_t>(s.length, 1);
  }
  pending_.erase(0, std::min(at, pending_.size()));
}

void InputDecoder::feed(std::string_view bytes, int64_t nowMs, std::vector<InputEvent>& out) {
  expire(nowMs, out);
  if (pending_.empty()) pendingSinceMs_ = nowMs;
  const std::size_t total = pending_.size() + bytes.size();
  pending_.append(bytes);
  drain(out);
  if (pending_.size() < total) pendingSinceMs_ = nowMs;  // what is left came in this batch
}

// Inside a paste, the start of the end marker waits for the rest however long
// it takes: dropping it would leave the paste open.
bool InputDecoder::waitsForPasteEnd() const { return pasting_ && kPasteEnd.starts_with(pending_); }

void InputDecoder::expire(int64_t nowMs, std::vector<InputEvent>& out) {
  if (pending_.empty() || waitsForPasteEnd()) return;
  const int64_t age = nowMs - pendingSinceMs_;
  const bool loneEscapes = !pasting_ && (pending_ == "\x1b" || pending_ == "\x1b\x1b");
  if (loneEscapes && age >= options_.escDelayMs) {
    for (std::size_t i = 0; i < pending_.size(); ++i) out.push_back(InputEvent{InputEvent::Kind::Key, PcKeyOfChar(ch::Esc, 0)});
    pending_.clear();
  } else if (age >= options_.incompleteMs) {
    // A character cut off is refused; an escape sequence cut off was no key.
    auto first = static_cast<uint8_t>(pending_[0]);
    if (pasting_ && first >= 32 && first < 0x80) {  // a pasted letter that waited for accents
      InputEvent key{InputEvent::Kind::Key, PcKeyOfChar(first, 0)};
      key.paste = pasteHasKeys_ ? InputEvent::Paste::Rest : InputEvent::Paste::First;
      pasteHasKeys_ = true;
      out.push_back(key);
      first = pending_.size() > 1 ? static_cast<uint8_t>(pending_[1]) : 0;
    }
    if (first >= 0x80) out.push_back(InputEvent{InputEvent::Kind::Refused});
    pending_.clear();
  }
}

int InputDecoder::msUntilExpiry(int64_t nowMs) const {
  if (pending_.empty() || waitsForPasteEnd()) return -1;
  const bool loneEscapes = !pasting_ && (pending_ == "\x1b" || pending_ == "\x1b\x1b");
  const int64_t limit = loneEscapes ? options_.escDelayMs : options_.incompleteMs;
  return static_cast<int>(std::max<int64_t>(0, pendingSinceMs_ + limit - nowMs));
}

}  // namespace platform
