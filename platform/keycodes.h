#pragma once
// Key codes of the PC keyboard: the scan code / character code pairs that the
// keyboard buffer holds. Both the terminal input decoder and scripted tests
// build keys from these tables, so a key means the same thing everywhere.
#include <cstdint>

namespace platform {

// Modifier bits kept with a key, in the layout of the PC shift byte.
inline constexpr uint8_t kRightShift = 0x01;
inline constexpr uint8_t kLeftShift = 0x02;
inline constexpr uint8_t kCtrl = 0x04;
inline constexpr uint8_t kAlt = 0x08;
// Toggle bits of the shift byte.
inline constexpr uint8_t kScrollLock = 0x10;
inline constexpr uint8_t kNumLock = 0x20;
inline constexpr uint8_t kCapsLock = 0x40;
inline constexpr uint8_t kInsertOn = 0x80;

// Character code of the enhanced keyboard's grey keys (cursor block, keypad Enter).
inline constexpr uint8_t kGreyKey = 0xE0;

// Scan codes.
namespace scan {
inline constexpr uint8_t Esc = 1, Backspace = 14, Tab = 15, Enter = 28, Space = 57;
inline constexpr uint8_t CtrlTab = 148, AltTab = 165;
inline constexpr uint8_t F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65, F8 = 66, F9 = 67, F10 = 68;
inline constexpr uint8_t F11 = 133, F12 = 134;
inline constexpr uint8_t ShiftF11 = 135, ShiftF12 = 136, CtrlF11 = 137, CtrlF12 = 138, AltF11 = 139, AltF12 = 140;
inline constexpr uint8_t CtrlBreak = 70;
inline constexpr uint8_t Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79, Down = 80, PgDn = 81;
inline constexpr uint8_t Ins = 82, Del = 83;
inline constexpr uint8_t Keypad5 = 76, CtrlKeypad5 = 143;  // keypad 5 without Num Lock
inline constexpr uint8_t CtrlLeft = 115, CtrlRight = 116, CtrlEnd = 117, CtrlPgDn = 118, CtrlHome = 119;
inline constexpr uint8_t CtrlPgUp = 132, CtrlUp = 141, CtrlDown = 145, CtrlIns = 146, CtrlDel = 147;
inline constexpr uint8_t AltHome = 151, AltUp = 152, AltPgUp = 153, AltLeft = 155, AltRight = 157;
inline constexpr uint8_t AltEnd = 159, AltDown = 160, AltPgDn = 161, AltIns = 162, AltDel = 163;
inline constexpr uint8_t ShiftF1 = 84, CtrlF1 = 94, AltF1 = 104;  // ... F10 at +9
inline constexpr uint8_t AltDigit1 = 120;                          // Alt+1 .. Alt+9 = 120..128, Alt+0 = 129
inline constexpr uint8_t AltMinus = 130, AltEquals = 131;
inline constexpr uint8_t KeypadEnter = 224;  // with character 13 (or 10 for Ctrl)
inline constexpr uint8_t AltKeypadEnter = 166;
// Given to typed characters that have no key of their own on the US layout
// (non-ASCII letters): the extra key of 102-key keyboards. Nonzero, and the
// code of no letter, digit or sign.
inline constexpr uint8_t Foreign = 86;
}  // namespace scan

// Character codes of the keys that have one and that the program tells apart
// by it (ESC, Enter and the editor's control keys).
namespace ch {
inline constexpr uint8_t Backspace = 8, Tab = 9, Enter = 13, Esc = 27;
inline constexpr uint8_t CtrlN = 14, CtrlT = 20, CtrlY = 25;
}  // namespace ch

// True when ch is the grey-key marker rather than the character 0xE0 that it
// also is: the character arrives with scan code 0 (typed as Alt plus keypad
// digits) or with the scan code of typed non-ASCII characters.
inline bool IsGreyKeyMarker(uint8_t scan, uint8_t ch) {
  return ch == kGreyKey && scan != 0 && scan != scan::Foreign;
}

// Scan code of the US-layout key that types the ASCII character c (plain or
// shifted), 0 when no key types it. Control characters 1-26 give the scan code
// of their letter (Ctrl+A .. Ctrl+Z); 8, 9, 13 and 27 give Backspace, Tab,
// Enter and ESC.
uint8_t ScanCodeOfChar(uint8_t c);

// True when c is typed with Shift on the US layout (capitals, !@#..., etc.).
bool IsShiftedChar(uint8_t c);

// Scan code of the letter key for 'A'..'Z' / 'a'..'z' (the code Alt+letter gives), else 0.
uint8_t ScanCodeOfLetter(uint8_t c);

}  // namespace platform
