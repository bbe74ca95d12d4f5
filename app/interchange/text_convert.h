#pragma once
// Text at the program's boundaries: everything inside is code page 437,
// everything that comes in from or goes out to today's tools is UTF-8 (or,
// from the terminal, Unicode characters). Every door in uses this one
// conversion, so a character reaches the files the same way whether it was
// typed, pasted, imported or given on the command line:
//   - a character code page 437 has goes in as itself;
//   - a letter of another script is romanized (ICU's transforms to Latin);
//   - a character with a look-alike goes in as it, perhaps as several
//     characters ("’" as "'", "…" as "...", "€" as "EUR", "Ł" as "L");
//   - what has no form at all (an emoji) is left out and said so.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

struct ConvertedText {
  std::string text;             // CP437 bytes
  bool romanized = false;       // letters of another script were spelt in Latin letters
  bool transliterated = false;  // a character CP437 lacks went in as its look-alike
  std::string leftOut;          // UTF-8: the characters with no form, left out of `text`
  bool invalid = false;         // bytes that were not UTF-8 (each became "?")
  bool changed() const { return romanized || transliterated || !leftOut.empty() || invalid; }
};

// The conversion with everything it needs opened once: reuse one for many
// texts in a row (an import, an export, a session's typing); it also keeps
// what it worked out for each character. Not shared between threads.
class TextConverter {
 public:
  TextConverter();
  ~TextConverter();
  TextConverter(const TextConverter&) = delete;
  TextConverter& operator=(const TextConverter&) = delete;

  // UTF-8 to code page 437. A no-break space becomes a plain blank (byte
  // 255 is the editor's paragraph mark).
  ConvertedText toCp437(std::string_view utf8);
  // The same for the name field, where a no-break space is the hard blank
  // (255) that holds a family name of several words together.
  ConvertedText toCp437Name(std::string_view utf8);
  // Characters typed at the terminal. `wordGoesOn`: they follow the last
  // ones typed with no other key between, so they are romanized as part of
  // the word they continue. Typed, even the Greek letters CP437 has are
  // romanized (a Greek keyboard writes Greek words); `pasted`, such a
  // letter standing alone ("π") goes in as itself, as in an import.
  ConvertedText typedToCp437(std::u32string_view typed, bool wordGoesOn, bool pasted = false);
  // Code page 437 to UTF-8; every byte has a character (controls stay
  // controls, 255 is a no-break space).
  std::string toUtf8(std::string_view cp437);
  // The same appended to `out`.
  void appendUtf8(std::string& out, std::string_view cp437);

 private:
  // What one character outside ASCII becomes, found once.
  struct Form {
    std::string cp437;  // empty: no form
    bool lookAlike = false;
  };
  const Form& formOf(char32_t c);
  void convert(std::u32string_view text, bool romanizeKept, ConvertedText& out, bool hardBlanks = false);

  struct Descriptors;
  std::unique_ptr<Descriptors> descriptors_;
  std::unordered_map<char32_t, Form> forms_;
  // The word of another script being typed, and what has gone in for it.
  struct TypedWord {
    std::u32string letters;
    std::string cp437;
    bool romanized = false;
  };
  TypedWord typedWord_;
};

// One-off forms of the TextConverter's conversions.
ConvertedText Utf8ToCp437(std::string_view utf8);
std::string Cp437ToUtf8(std::string_view cp437);

// Text in `charset` (as a vCard's CHARSET names it) to UTF-8; false when
// iconv does not know the charset or the text is not valid in it.
bool CharsetToUtf8(const std::string& charset, std::string_view text, std::string& out);

// Empty while ICU can romanize and compose text; otherwise why not ("ICU
// cannot be loaded (...)"): then the letters of other scripts are left out.
std::string RomanizingProblem();

// Typed characters outside ASCII go through the conversion above from now
// on, in the terminal and in scripted sessions alike.
void UseTextConversionForTyping();
