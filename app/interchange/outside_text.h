#pragma once
// Text from outside the program (import files, and the stored fields that
// came from them) on its way to a terminal, a report line or another
// program: controls escaped or cleaned, the PC's symbols for codes 1-31 and
// 127 kept as symbols, long values quoted by their start and length.
#include <string>
#include <string_view>

class TextConverter;

// `text` in double quotes for a report line: every control (C0, DEL, C1)
// and every byte that is not UTF-8 as \xNN (C1 as \u0080 ...); a text longer
// than `limit` bytes is quoted by its start and followed by its length:
// "Main Street ..." (209715200 bytes).
// `wholeSize`: the length of the value `text` is the start of, when larger.
std::string QuotedForReport(std::string_view text, std::size_t limit = 120, std::size_t wholeSize = 0);
// The same appended to `out`.
void AppendQuotedForReport(std::string& out, std::string_view text, std::size_t limit = 120, std::size_t wholeSize = 0);
// The length of the run of printable ASCII (0x20 to 0x7E) `text` starts with.
std::size_t PrintableAsciiLength(std::string_view text);
// The same without quotes and without a limit: for a name in a line of a
// subcommand's output.
std::string EscapedForTerminal(std::string_view text);
// The same, appended to `out`.
void AppendEscapedForTerminal(std::string& out, std::string_view text);

// Controls in a value read from a file: TAB, VT and FF become blanks, the
// other C0 controls, DEL and C1 controls are removed; line ends stay (the
// conversion joins the lines). `what` lists what was done ("\x1b removed,
// TAB made a blank"), empty when the value had none. A byte that is not
// UTF-8 becomes "?" here, so that no removal joins such bytes into a
// character; `invalid` tells that one did.
std::string CleanControls(std::string_view utf8, std::string& what, bool& invalid);

// True when `c` is one of the PC's symbols for codes 1-31 and 127 (U+263A
// for 1, U+266A for 13, U+2302 for 127 ...); `code` is set to it.
bool PcSymbolCode(char32_t c, unsigned char& code);

// Stored code page 437 text in UTF-8 for today's tools: codes 1-31 and 127
// as the PC's symbols the screen shows (never as control characters), the
// rest through `text`.
std::string StoredToUtf8(std::string_view cp437, TextConverter& text);
// The same appended to `out`.
void AppendStoredToUtf8(std::string& out, std::string_view cp437, TextConverter& text);

// UTF-8 to code page 437 as `text` converts it, except that the PC's symbols
// for 1-31 and 127 become those codes again; `name`: as the name field
// takes it (a no-break space is the hard blank).
struct ConvertedText;
ConvertedText OutsideToCp437(std::string_view utf8, TextConverter& text, bool name = false);
