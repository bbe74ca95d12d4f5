// The terminal input decoder: byte sequences to events, each fed whole, byte
// by byte and split at every offset; timing with an injected clock.
#include "platform/terminal/internal/input_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keycodes.h"

namespace platform {

// Byte strings go through an InputDecoder and the events that come out are compared with a list
// written by hand. Rows of kCases run through Decode, which feeds everything at time 0 and then
// lets the waiting bytes expire, so a row must give the same events however it is cut. Whatever
// depends on time or on the cut is tested apart, with Timeline or direct calls that pass the
// milliseconds in, so no test sleeps. PrintTo words the events in failure messages; it stands in
// the namespace of InputEvent, outside the unnamed one, because GoogleTest finds it by
// argument-dependent lookup.
void PrintTo(const InputEvent& e, std::ostream* os) {
  // The byte-sized fields are turned into int, or the stream would write them as characters. A
  // kind without a branch of its own ends up as Suspend, so a new kind needs its branch here.
  if (e.kind == InputEvent::Kind::Key)
    *os << "Key{scan " << int(e.key.scan) << ", ch " << int(e.key.ch) << ", shift " << int(e.key.shift) << "}";
  else if (e.kind == InputEvent::Kind::Mouse)
    *os << "Mouse{action " << int(e.mouse.action) << ", button " << int(e.mouse.button) << ", row " << e.mouse.row
        << ", col " << e.mouse.col << "}";
  else if (e.kind == InputEvent::Kind::Text)
    *os << (e.pasted ? "Pasted{U+" : "Text{U+") << std::hex << uint32_t(e.text) << std::dec << "}";
  else if (e.kind == InputEvent::Kind::Refused)
    *os << "Refused";
  else
    *os << "Suspend";
}

namespace {

using Action = MouseReport::Action;
using Events = std::vector<InputEvent>;

// Takes ints so that rows can mix scan codes, characters and shift bits; the casts are needed
// because braces refuse to narrow an int variable to a byte.
InputEvent K(int scan, int ch, int shift = 0) {
  return InputEvent{InputEvent::Kind::Key, Key{uint8_t(scan), uint8_t(ch), uint8_t(shift)}, {}};
}
// Row comes before column here, while the reports send the column first: "\x1b[<0;10;5M" is row 5,
// column 10. Buttons are renumbered too: 0, 1 and 2 in an SGR report are expected as 1, 4 and 2.
// The older X10 form adds 32 to each value, so bytes 42 and 37 are column 10 and row 5.
InputEvent M(Action action, int button, int row, int col) {
  return InputEvent{InputEvent::Kind::Mouse, {}, MouseReport{action, uint8_t(button), row, col}};
}
const InputEvent kSuspend{InputEvent::Kind::Suspend, {}, {}};
// A character for the text conversion, and bytes refused with the bell.
InputEvent T(char32_t c) { return InputEvent{InputEvent::Kind::Text, {}, {}, c}; }
// Pasted text is expected in this form only where it is not a plain key: an accented letter with
// its accent, or a non-ASCII character. A plain pasted letter is expected as K, just like a typed
// one.
InputEvent P(char32_t c) { return InputEvent{InputEvent::Kind::Text, {}, {}, c, true}; }  // pasted
const InputEvent kRefused{InputEvent::Kind::Refused, {}, {}};

// Stands in the character's place for the cursor block keys, also with Shift or Ctrl. With Alt the
// character is 0 instead, as in Alt+Up, K(152, 0, A).
constexpr int G = kGreyKey;
// Bits that can be joined, as in A | S for Alt+Shift+A.
constexpr int S = kLeftShift, C = kCtrl, A = kAlt;

// The bytes are a std::string because a row may hold a zero byte, at which a plain literal would
// end; the Ctrl+2 row builds its string by count for that reason. The name also becomes the test's
// name.
struct Case {
  const char* name;
  std::string bytes;
  Events expected;
};

std::string Printable(const std::string& bytes) {
  std::string out;
  // Read as unsigned, so that a byte such as 0xC3 counts as 195 and not as a negative number.
  for (unsigned char c : bytes) {
    if (c == 0x1b) out += "\\e";
    else if (c < 32 || c >= 127) out += "\\x" + std::to_string(c);
    else out += char(c);
  }
  return out;
}

// Feeds the chunks at one instant, then lets time settle whatever waits.
Events Decode(const std::vector<std::string>& chunks, DecoderOptions options = {}) {
  InputDecoder decoder(options);
  Events out;
  for (const std::string& chunk : chunks) decoder.feed(chunk, 0, out);
  // 1000 ms is well past the 25 ms an ESC waits and the 150 ms a fragment is kept, so a row that
  // ends in an unfinished sequence is settled too.
  decoder.expire(1000, out);
  return out;
}

// A literal is split after a hex escape when the next character is itself a hex digit: "\x1b" "a"
// is ESC and a, while "\x1ba" would be read as one longer escape. A typed letter followed by its
// accent has no place here, since its events depend on where the reads are cut.
const std::vector<Case> kCases = {
    // Typing block
    {"letter", "a", {K(30, 'a')}},
    {"capital", "A", {K(30, 'A', S)}},
    {"digit and sign", "1!", {K(2, '1'), K(2, '!', S)}},
    {"space", " ", {K(57, ' ')}},
    {"Ctrl+A", "\x01", {K(30, 1, C)}},
    {"Ctrl+C", "\x03", {K(46, 3, C)}},
    {"CR is Enter", "\r", {K(28, 13)}},
    {"LF is Enter", "\n", {K(28, 13)}},
    {"Backspace as DEL", "\x7f", {K(14, 8)}},
    {"Backspace as BS", "\x08", {K(14, 8)}},
    {"Tab", "\t", {K(15, 9)}},
    {"Shift+Tab", "\x1b[Z", {K(15, 0, S)}},
    {"Ctrl+Z suspends", "\x1a", {kSuspend}},
    // Ctrl with the sign keys that have a PC code, as control bytes
    {"Ctrl+2 as NUL", std::string(1, '\0'), {K(3, 0, C)}},
    {"Ctrl+backslash", "\x1c", {K(43, 28, C)}},
    {"Ctrl+right bracket", "\x1d", {K(27, 29, C)}},
    {"Ctrl+6", "\x1e", {K(7, 30, C)}},
    {"Ctrl+minus", "\x1f", {K(12, 31, C)}},
    {"two keys", "ab", {K(30, 'a'), K(48, 'b')}},
    // Function keys in every spelling
    {"F1 SS3", "\x1bOP", {K(59, 0)}},
    {"F1 rxvt", "\x1b[11~", {K(59, 0)}},
    {"F1 Linux console", "\x1b[[A", {K(59, 0)}},
    {"F5 Linux console", "\x1b[[E", {K(63, 0)}},
    {"F4 SS3", "\x1bOS", {K(62, 0)}},
    {"F5", "\x1b[15~", {K(63, 0)}},
    {"F10", "\x1b[21~", {K(68, 0)}},
    {"F11", "\x1b[23~", {K(133, 0)}},
    {"F12", "\x1b[24~", {K(134, 0)}},
    {"Shift+F1", "\x1b[1;2P", {K(84, 0, S)}},
    {"Ctrl+F1", "\x1b[1;5P", {K(94, 0, C)}},
    {"Alt+F1", "\x1b[1;3P", {K(104, 0, A)}},
    {"Shift+F10 tilde", "\x1b[21;2~", {K(93, 0, S)}},
    {"Shift+F3 Linux console", "\x1b[25~", {K(86, 0, S)}},
    {"Alt+F2 rxvt", "\x1b\x1b[12~", {K(105, 0, A)}},
    // Cursor block: grey keys
    {"Up CSI", "\x1b[A", {K(72, G)}},
    {"Up SS3", "\x1bOA", {K(72, G)}},
    {"Down", "\x1b[B", {K(80, G)}},
    {"Right", "\x1b[C", {K(77, G)}},
    {"Left", "\x1b[D", {K(75, G)}},
    {"Home CSI H", "\x1b[H", {K(71, G)}},
    {"Home tilde", "\x1b[1~", {K(71, G)}},
    {"Home rxvt", "\x1b[7~", {K(71, G)}},
    {"Home SS3", "\x1bOH", {K(71, G)}},
    {"End CSI F", "\x1b[F", {K(79, G)}},
    {"End tilde", "\x1b[4~", {K(79, G)}},
    {"End rxvt", "\x1b[8~", {K(79, G)}},
    {"Ins", "\x1b[2~", {K(82, G)}},
    {"Del", "\x1b[3~", {K(83, G)}},
    {"PgUp", "\x1b[5~", {K(73, G)}},
    {"PgDn", "\x1b[6~", {K(81, G)}},
    {"Ctrl+Left", "\x1b[1;5D", {K(115, G, C)}},
    {"Ctrl+Right", "\x1b[1;5C", {K(116, G, C)}},
    {"Ctrl+Left rxvt", "\x1bOd", {K(115, G, C)}},
    {"Ctrl+Home", "\x1b[1;5H", {K(119, G, C)}},
    {"Ctrl+End", "\x1b[1;5F", {K(117, G, C)}},
    {"Ctrl+PgUp", "\x1b[5;5~", {K(132, G, C)}},
    {"Ctrl+PgDn", "\x1b[6;5~", {K(118, G, C)}},
    {"Ctrl+PgUp rxvt", "\x1b[5^", {K(132, G, C)}},
    {"Shift+Up", "\x1b[1;2A", {K(72, G, S)}},
    {"Shift+Up rxvt", "\x1b[a", {K(72, G, S)}},
    {"Shift+Del rxvt", "\x1b[3$", {K(83, G, S)}},
    {"Alt+Up", "\x1b[1;3A", {K(152, 0, A)}},
    {"Alt+Up rxvt", "\x1b\x1b[A", {K(152, 0, A)}},
    {"keypad Enter", "\x1bOM", {K(224, 13)}},
    {"keypad digit", "\x1bOq", {K(2, '1')}},
    // Alt by ESC prefix
    {"Alt+a", "\x1b" "a", {K(30, 0, A)}},
    {"Alt+Shift+A", "\x1b" "A", {K(30, 0, A | S)}},
    {"Alt+1", "\x1b" "1", {K(120, 0, A)}},
    {"Alt+0", "\x1b" "0", {K(129, 0, A)}},
    {"Alt+minus", "\x1b-", {K(130, 0, A)}},
    {"Alt+equals", "\x1b=", {K(131, 0, A)}},
    {"Alt+Backspace", "\x1b\x7f", {K(14, 0, A)}},
    {"Alt+Enter", "\x1b\r", {K(28, 0, A)}},
    // CSI-u and modifyOtherKeys
    {"CSI-u Ctrl+a", "\x1b[97;5u", {K(30, 1, C)}},
    {"CSI-u Shift+Tab", "\x1b[9;2u", {K(15, 0, S)}},
    {"CSI-u Alt+Enter", "\x1b[13;3u", {K(28, 0, A)}},
    {"CSI-u Shift+a", "\x1b[97;2u", {K(30, 'A', S)}},
    {"CSI-u e acute", "\x1b[233u", {K(scan::Foreign, 130)}},
    {"CSI-u Ctrl+2", "\x1b[50;5u", {K(3, 0, C)}},
    {"CSI-u Ctrl+left bracket", "\x1b[91;5u", {K(26, 27, C)}},
    {"CSI-u Ctrl+backslash", "\x1b[92;5u", {K(43, 28, C)}},
    {"CSI-u Ctrl+Tab", "\x1b[9;5u", {K(148, 0, C)}},
    {"CSI-u Alt+Tab", "\x1b[9;3u", {K(165, 0, A)}},
    {"modifyOtherKeys Ctrl+minus", "\x1b[27;5;45~", {K(12, 31, C)}},
    {"modifyOtherKeys Ctrl+a", "\x1b[27;5;97~", {K(30, 1, C)}},
    {"modifyOtherKeys Ctrl+Enter", "\x1b[27;5;13~", {K(28, 10, C)}},
    // Typed non-ASCII characters
    {"e acute", "\xc3\xa9", {T(0xE9)}},
    {"sharp s", "\xc3\x9f", {T(0xDF)}},
    {"box drawing typed", "\xe2\x94\x80", {T(0x2500)}},
    {"euro goes to the conversion", "\xe2\x82\xac", {T(0x20AC)}},
    {"emoji goes to the conversion", "\xf0\x9f\x98\x80", {T(0x1F600)}},

    {"no-break space goes to the conversion", "\xc2\xa0", {T(0xA0)}},
    {"invalid UTF-8 byte", "\xff" "a", {kRefused, K(30, 'a')}},
    {"lone continuation byte", "\x80" "a", {kRefused, K(30, 'a')}},
    // Unknown sequences are swallowed
    {"unknown tilde", "\x1b[99~", {}},
    {"device attributes reply", "\x1b[?1;2c", {}},
    {"status reply", "\x1b[0n", {}},
    {"focus in", "\x1b[I", {}},
    {"CSI u without a code", "\x1b[u", {}},
    {"keyboard flags reply", "\x1b[?1u", {}},
    {"unknown then key", "\x1b[99~x", {K(45, 'x')}},
    {"key then sequence", "\x1b[Aa", {K(72, G), K(30, 'a')}},
    // A fragment broken off by the next sequence gives up only its own bytes
    {"SS3 broken off", "\x1bO\x1b[A", {K(72, G)}},
    {"Linux console form broken off", "\x1b[[\x1b[A", {K(72, G)}},
    {"CSI broken off", "\x1b[1;\x1b[A", {K(72, G)}},
    // Mouse
    {"SGR press", "\x1b[<0;10;5M", {M(Action::Press, 1, 5, 10)}},
    {"SGR release", "\x1b[<0;10;5m", {M(Action::Release, 1, 5, 10)}},
    {"SGR drag", "\x1b[<32;11;6M", {M(Action::Move, 1, 6, 11)}},
    {"SGR right press", "\x1b[<2;3;4M", {M(Action::Press, 2, 4, 3)}},
    {"SGR middle press", "\x1b[<1;3;4M", {M(Action::Press, 4, 4, 3)}},
    {"SGR with Ctrl", "\x1b[<16;3;4M", {M(Action::Press, 1, 4, 3)}},
    {"SGR wheel ignored", "\x1b[<64;1;1M", {}},
    {"SGR far outside", "\x1b[<0;300;200M", {M(Action::Press, 1, 200, 300)}},
    {"X10 press", std::string("\x1b[M") + char(32) + char(42) + char(37), {M(Action::Press, 1, 5, 10)}},
    {"X10 release", std::string("\x1b[M") + char(35) + char(42) + char(37), {M(Action::Release, 0, 5, 10)}},
    // Bracketed paste: typed characters, sequences inside are not keys
    {"paste", "\x1b[200~ab\r\nc\x1b[201~", {K(30, 'a'), K(48, 'b'), K(28, 13), K(46, 'c')}},
    {"paste of a letter with a combining accent", "\x1b[200~e\xcc\x81" "a\x1b[201~", {P('e'), P(0x301), K(30, 'a')}},
    {"paste ending in a letter", "\x1b[200~ab\x1b[201~", {K(30, 'a'), K(48, 'b')}},
    {"paste with UTF-8 and tab", "\x1b[200~\xc3\xa9\t\x1b[201~", {P(0xE9), K(15, 9)}},
    {"paste drops controls", "\x1b[200~a\x01\x1b" "b\x1b[201~", {K(30, 'a'), K(48, 'b')}},
    {"Ctrl+Z pasted is dropped", "\x1b[200~\x1a\x1b[201~\x1b[A", {K(72, G)}},
};

class DecoderCases : public ::testing::TestWithParam<Case> {};

TEST_P(DecoderCases, WholeByteByByteAndSplitAtEveryOffset) {
  const Case& c = GetParam();
  SCOPED_TRACE("input " + Printable(c.bytes));
  EXPECT_EQ(Decode({c.bytes}), c.expected) << "fed whole";
  std::vector<std::string> bytes;
  // Builds a string of one character by count, which also works for the zero byte.
  for (char b : c.bytes) bytes.emplace_back(1, b);
  EXPECT_EQ(Decode(bytes), c.expected) << "fed byte by byte";
  // Both parts hold at least one byte: "\x1b[A" is cut after 1 and after 2, and a row of one byte
  // is not cut at all.
  for (std::size_t cut = 1; cut < c.bytes.size(); ++cut)
    EXPECT_EQ(Decode({c.bytes.substr(0, cut), c.bytes.substr(cut)}), c.expected) << "split at " << cut;
}

// Test names may hold only letters, digits and underscores, so "Ctrl+Left" becomes Ctrl_Left.
// Names must still differ after that: rows called "Ctrl+A" and "Ctrl A" would clash.
INSTANTIATE_TEST_SUITE_P(Table, DecoderCases, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name;
  // The cast is needed because isalnum is undefined for negative values.
  for (char ch : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
});

// ---- Timing ----------------------------------------------------------------

struct Timed {
  // Milliseconds from the start of the test, not from the step before.
  int64_t at;
  std::string bytes;  // empty: only time passes
};

// Unlike Decode, nothing expires after the last step, so a test that ends on waiting bytes needs a
// closing step without bytes. A step with bytes makes no call to expire first: feed itself has to
// settle what ran out before it.
Events Timeline(const std::vector<Timed>& steps, DecoderOptions options = {}) {
  InputDecoder decoder(options);
  Events out;
  for (const Timed& s : steps) {
    if (s.bytes.empty())
      decoder.expire(s.at, out);
    else
      decoder.feed(s.bytes, s.at, out);
  }
  return out;
}

// The default wait is 25 ms: 10 ms later the letter still joins the ESC as Alt+a, at 30 ms the ESC
// has already become a key of its own.
TEST(DecoderTiming, EscFollowedAtOnceIsAltLaterIsEscThenKey) {
  EXPECT_EQ(Timeline({{0, "\x1b"}, {10, "a"}}), (Events{K(30, 0, A)}));
  EXPECT_EQ(Timeline({{0, "\x1b"}, {30, "a"}}), (Events{K(1, 27), K(30, 'a')}));
}

TEST(DecoderTiming, LoneEscIsEscAfterTheDelay) {
  InputDecoder decoder;
  Events out;
  decoder.feed("\x1b", 100, out);
  // Fed at 100, the ESC falls due at 125: nothing comes at 124, the key comes at 125, and -1 then
  // says that nothing is waiting.
  EXPECT_EQ(decoder.msUntilExpiry(100), 25);
  decoder.expire(124, out);
  EXPECT_TRUE(out.empty());
  decoder.expire(125, out);
  EXPECT_EQ(out, (Events{K(1, 27)}));
  EXPECT_EQ(decoder.msUntilExpiry(125), -1);
}

// Two ESCs may also open a sequence, as rxvt's Alt+Up does, so the pair is settled only when time
// passes.
TEST(DecoderTiming, TwoEscapesInARowAreTwoEscKeys) {
  EXPECT_EQ(Timeline({{0, "\x1b\x1b"}, {30, ""}}), (Events{K(1, 27), K(1, 27)}));
  EXPECT_EQ(Timeline({{0, "\x1b"}, {30, ""}, {60, "\x1b"}, {90, ""}}), (Events{K(1, 27), K(1, 27)}));
}

TEST(DecoderTiming, EscDelayOptionWidensTheAltWindow) {
  DecoderOptions slow;
  slow.escDelayMs = 100;
  EXPECT_EQ(Timeline({{0, "\x1b"}, {50, "a"}}, slow), (Events{K(30, 0, A)}));
  // Exactly 100 ms is already too late: the window closes at the delay, not after it.
  EXPECT_EQ(Timeline({{0, "\x1b"}, {100, "a"}}, slow), (Events{K(1, 27), K(30, 'a')}));
}

// 100 ms is longer than the wait for a lone ESC; once a sequence has begun, the longer limit for
// fragments holds.
TEST(DecoderTiming, SlowSequenceCompletesWithinTheLimit) {
  EXPECT_EQ(Timeline({{0, "\x1b[1;5"}, {100, "D"}}), (Events{K(115, G, C)}));
}

// At 160 the fragment is gone, so D is a capital letter and not the end of Ctrl+Left. A dropped
// escape fragment gives no event, while half a UTF-8 character gives Refused.
TEST(DecoderTiming, StaleFragmentIsDroppedNotTyped) {
  EXPECT_EQ(Timeline({{0, "\x1b[1;5"}, {149, ""}, {150, ""}, {160, "D"}}), (Events{K(32, 'D', S)}));
  EXPECT_EQ(Timeline({{0, "\xc3"}, {200, "a"}}), (Events{kRefused, K(30, 'a')}));  // a character cut off
}

TEST(DecoderTiming, APastedLetterWaitsForItsAccentsButIsNeverLost) {
  EXPECT_EQ(Timeline({{0, "\x1b[200~e"}, {10, "\xcc\x81\x1b[201~"}}), (Events{P('e'), P(0x301)}));
  // No accent follows, so the letter comes out as an ordinary key.
  EXPECT_EQ(Timeline({{0, "\x1b[200~e"}, {400, "\x1b[201~"}}), (Events{K(18, 'e')}));
  // Typed, a letter goes at once; its accents compose only when they come in the same read.
  EXPECT_EQ(Decode({"e\xcc\x81"}), (Events{T('e'), T(0x301)}));
  // The same bytes as above in two reads: the e has already gone out as a key when its accent
  // arrives.
  EXPECT_EQ(Decode({"e", "\xcc\x81"}), (Events{K(18, 'e'), T(0x301)}));
}

TEST(DecoderTiming, PasteStaysOpenAcrossReads) {
  // Inside a paste the ESC at 500 does not become an Esc key, though 500 ms pass before the rest
  // of the end mark. The Up after it shows that the paste is closed.
  EXPECT_EQ(Timeline({{0, "\x1b[200~a"}, {500, "\x1b"}, {1000, "[201~"}, {1001, "\x1b[A"}}),
            (Events{K(30, 'a'), K(72, G)}));
}

// The string has five bytes, so cuts 1 to 4 leave some on each side.
TEST(DecoderKeyStrings, TerminfoStringWinsAndCanBeSplit) {
  for (std::size_t cut = 1; cut < 5; ++cut) {
    InputDecoder decoder;
    decoder.addKeyString("\x1b[99z", TermKey::F6);
    Events out;
    std::string seq = "\x1b[99z";
    decoder.feed(seq.substr(0, cut), 0, out);
    decoder.feed(seq.substr(cut), 0, out);
    EXPECT_EQ(out, (Events{K(64, 0)})) << "split at " << cut;
  }
}

TEST(DecoderOptionsTest, SingleByteLocaleTypesItsOwnCharactersAndCodePage437ForTheRest) {
  DecoderOptions latin1;
  latin1.utf8 = false;
  // With UTF-8 off, 0xE9 is a whole character by itself and not the start of a longer one.
  EXPECT_EQ(Decode({"\xe9"}, latin1), (Events{T(0xE9)}));
  DecoderOptions other = latin1;
  // The table begins at byte 0x80, so 0xE9 is entry 105. An entry of 0 means the locale has no
  // character there, and the byte is then taken as a code page 437 code, as 0xA4 is below.
  other.highBytes[0xe9 - 0x80] = U'\u0394';  // a locale where 0xE9 is not e acute
  other.highBytes[0xa4 - 0x80] = 0;          // and 0xA4 means nothing: CP437's n tilde
  other.highBytes[0xff - 0x80] = 0;          // 255 is the paragraph mark, never typed
  EXPECT_EQ(Decode({"\xe9\xa4\xff" "a"}, other), (Events{T(0x394), K(scan::Foreign, 0xA4), kRefused, K(30, 'a')}));
}

// The same byte gives Suspend in kCases, where the option keeps its default.
TEST(DecoderOptionsTest, CtrlZTypesWhenSuspendIsOff) {
  DecoderOptions noSuspend;
  noSuspend.suspendKey = false;
  EXPECT_EQ(Decode({"\x1a"}, noSuspend), (Events{K(44, 26, C)}));
}

}  // namespace
}  // namespace platform
