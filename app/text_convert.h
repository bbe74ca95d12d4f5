#pragma once
// Text at the program's boundaries: everything inside is code page 437,
// everything that comes in from or goes out to today's tools is UTF-8.
// Both directions go through glibc's iconv.
#include <memory>
#include <string>
#include <string_view>

struct ConvertedText {
  std::string text;             // CP437 bytes
  bool transliterated = false;  // a character had no CP437 code and was spelt otherwise ("€" as "EUR", "?" when nothing fits)
  bool invalid = false;         // bytes that were not UTF-8 (each became "?")
};

// Both directions with their iconv descriptors opened once, for converting
// many fields in a row (an import, an export). Not shared between threads.
class TextConverter {
 public:
  TextConverter();
  ~TextConverter();
  TextConverter(const TextConverter&) = delete;
  TextConverter& operator=(const TextConverter&) = delete;
  // As Utf8ToCp437 and Cp437ToUtf8 below.
  ConvertedText toCp437(std::string_view utf8);
  std::string toUtf8(std::string_view cp437);

 private:
  struct Descriptors;
  std::unique_ptr<Descriptors> descriptors_;
};

// UTF-8 to code page 437 with CP437//TRANSLIT in a UTF-8 locale of this
// thread only, so "Ł" becomes "L" whatever the program's own locale. A
// no-break space becomes a plain blank (byte 255 is the editor's paragraph
// mark).
ConvertedText Utf8ToCp437(std::string_view utf8);

// Code page 437 to UTF-8; every byte has a character (controls stay
// controls, 255 is a no-break space).
std::string Cp437ToUtf8(std::string_view cp437);

// Text in `charset` (as a vCard's CHARSET names it) to UTF-8; false when
// iconv does not know the charset or the text is not valid in it.
bool CharsetToUtf8(const std::string& charset, std::string_view text, std::string& out);
