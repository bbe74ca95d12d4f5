#include "app/interchange/text_convert.h"

#include <iconv.h>
#include <locale.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/uscript.h>
#include <unicode/ustring.h>
#include <unicode/utrans.h>
#include <unicode/uvernum.h>

#include <algorithm>
#include <cerrno>

#include "platform/cp437.h"
#include "platform/shared_library.h"
#include "platform/terminal/typed_text.h"

namespace {

// An iconv descriptor for one conversion, closed on the way out.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts all of `in`; a byte iconv cannot take is handed to `onBad`,
  // which appends its replacement. Returns the irreversible conversions made.
  template <class OnBad>
  std::size_t run(std::string_view in, std::string& out, OnBad onBad) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state for every text
    std::size_t irreversible = 0;
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    char buffer[4096];
    while (inLeft > 0) {
      char* outPtr = buffer;
      std::size_t outLeft = sizeof buffer;
      const std::size_t r = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
      out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
      if (r != static_cast<std::size_t>(-1)) {
        irreversible += r;
        continue;
      }
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL (a sequence cut off at the end): skip one byte.
      onBad(out);
      ++inPtr;
      --inLeft;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return irreversible;
  }

 private:
  iconv_t cd_;
};

// Makes the calling thread use `locale` while alive: glibc's
// transliteration tables are those of the current LC_CTYPE.
class LocaleScope {
 public:
  explicit LocaleScope(locale_t locale) : locale_(locale) {
    if (locale_ != static_cast<locale_t>(nullptr)) previous_ = uselocale(locale_);
  }
  ~LocaleScope() {
    if (locale_ != static_cast<locale_t>(nullptr)) uselocale(previous_);
  }
  LocaleScope(const LocaleScope&) = delete;
  LocaleScope& operator=(const LocaleScope&) = delete;

 private:
  locale_t locale_;
  locale_t previous_ = static_cast<locale_t>(nullptr);
};

// ---- ICU --------------------------------------------------------------------

// ICU (its libraries and their 30 MB of data) is opened at the first text
// that needs it: a character from U+0300 on (an accent of its own, another
// script). Its C functions carry the
// version in their names (utrans_openU_72); the headers' renaming gives
// the names to look up.
#define PENWRIGHT_ICU_FUNCTIONS(X)                                                                           \
  X(utrans_openU) X(utrans_transUChars) X(u_strFromUTF32WithSub) X(u_strToUTF32WithSub)                      \
  X(unorm2_getNFCInstance) X(unorm2_isNormalized) X(unorm2_normalize) X(uscript_getScript) X(u_charType)
#define PENWRIGHT_TEXT(token) PENWRIGHT_TEXT_OF(token)
#define PENWRIGHT_TEXT_OF(token) #token

struct IcuFunctions {
#define PENWRIGHT_FUNCTION_POINTER(name) decltype(&::name) name = nullptr;
  PENWRIGHT_ICU_FUNCTIONS(PENWRIGHT_FUNCTION_POINTER)
#undef PENWRIGHT_FUNCTION_POINTER
};

struct OpenedIcu {
  IcuFunctions functions;
  std::string problem;
};

const OpenedIcu& IcuOpened() {
  static const OpenedIcu opened = [] {
    OpenedIcu o;
    // i18n holds the transforms and brings the common library (uc) with it.
    platform::SharedLibrary i18n("libicui18n.so." PENWRIGHT_TEXT(U_ICU_VERSION_MAJOR_NUM), "ICU");
#define PENWRIGHT_FIND(name) i18n.find(PENWRIGHT_TEXT(name), o.functions.name);
    PENWRIGHT_ICU_FUNCTIONS(PENWRIGHT_FIND)
#undef PENWRIGHT_FIND
    o.problem = i18n.problem();
    return o;
  }();
  return opened;
}

// The functions, or null when ICU cannot be loaded: then no text is
// romanized or composed and every character outside ASCII and code page
// 437 is left out, as one ICU does not know.
const IcuFunctions* Icu() {
  const OpenedIcu& opened = IcuOpened();
  return opened.problem.empty() ? &opened.functions : nullptr;
}

// Text between UTF-32 (the converter's) and UTF-16 (ICU's); a character
// that has no place in the other is U+FFFD, as ICU's own strings do it.
std::u16string ToUtf16(const IcuFunctions& icu, std::u32string_view text) {
  std::u16string out(2 * text.size(), u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  icu.u_strFromUTF32WithSub(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &length,
                            reinterpret_cast<const UChar32*>(text.data()), static_cast<int32_t>(text.size()), 0xFFFD,
                            nullptr, &status);
  out.resize(U_FAILURE(status) ? 0 : static_cast<std::size_t>(length));
  return out;
}

std::u32string ToUtf32(const IcuFunctions& icu, std::u16string_view text) {
  std::u32string out(text.size(), U'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  icu.u_strToUTF32WithSub(reinterpret_cast<UChar32*>(out.data()), static_cast<int32_t>(out.size()), &length,
                          reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()), 0xFFFD,
                          nullptr, &status);
  out.resize(U_FAILURE(status) ? 0 : static_cast<std::size_t>(length));
  return out;
}

// ---- Romanizing -------------------------------------------------------------

// ICU's transforms to Latin, each built once per process when first needed
// (building one reads ICU's rule data: about 15 ms for the general one, 100
// ms for Chinese). Chinese loses its tone marks, as names are written in
// letters; Greek follows the modern (UN) romanization; accents left over
// without a letter to sit on go.
class Romanizer {
 public:
  static const Romanizer& general() {
    static const Romanizer instance("Greek-Latin/UNGEGN; Any-Latin; NFC; [:Mn:] Remove");
    return instance;
  }
  static const Romanizer& han() {
    static const Romanizer instance("Han-Latin; Any-Latin; NFD; [:Mn:] Remove; NFC");
    return instance;
  }
  // Latin letters for `text`, one word of a script other than Latin; the
  // text as it was when ICU cannot transform it.
  std::u32string romanize(std::u32string_view text) const;

 private:
  // The transform is never closed: it lives as long as the program.
  explicit Romanizer(const char* id) {
    const IcuFunctions* icu = Icu();
    if (icu == nullptr) return;
    const std::u16string name(id, id + std::char_traits<char>::length(id));
    UErrorCode status = U_ZERO_ERROR;
    transform_ = icu->utrans_openU(reinterpret_cast<const UChar*>(name.data()), static_cast<int32_t>(name.size()),
                                   UTRANS_FORWARD, nullptr, 0, nullptr, &status);
    if (U_FAILURE(status)) transform_ = nullptr;
  }
  UTransliterator* transform_ = nullptr;
};

std::u32string Romanizer::romanize(std::u32string_view text) const {
  if (transform_ == nullptr) return std::u32string(text);
  const IcuFunctions& icu = *Icu();
  const std::u16string in = ToUtf16(icu, text);
  // The result is written over the text; room for the longest spelling
  // first, and once more with the length ICU asks for when that is short.
  std::u16string s;
  std::size_t room = 4 * in.size() + 16;
  for (int attempt = 0; attempt < 2; ++attempt) {
    s = in;
    s.resize(room);
    int32_t length = static_cast<int32_t>(in.size()), limit = length;
    UErrorCode status = U_ZERO_ERROR;
    icu.utrans_transUChars(transform_, reinterpret_cast<UChar*>(s.data()), &length, static_cast<int32_t>(s.size()), 0,
                           &limit, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      room = static_cast<std::size_t>(length);
      continue;
    }
    if (U_FAILURE(status)) break;
    s.resize(static_cast<std::size_t>(length));
    return ToUtf32(icu, s);
  }
  return std::u32string(text);
}

// A letter (or a mark on one) of a script that is written in other letters
// than Latin: Greek, Cyrillic, Han, Arabic ...
bool OfOtherScript(char32_t c) {
  const IcuFunctions* icu = Icu();
  if (icu == nullptr) return false;
  UErrorCode status = U_ZERO_ERROR;
  const UScriptCode script = icu->uscript_getScript(static_cast<UChar32>(c), &status);
  if (U_FAILURE(status)) return false;
  return script != USCRIPT_COMMON && script != USCRIPT_INHERITED && script != USCRIPT_LATIN &&
         script != USCRIPT_UNKNOWN;
}

bool IsMark(char32_t c) {
  const IcuFunctions* icu = Icu();
  if (icu == nullptr) return false;
  const int8_t type = icu->u_charType(static_cast<UChar32>(c));
  return type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK || type == U_ENCLOSING_MARK;
}

bool IsHan(char32_t c) {
  const IcuFunctions* icu = Icu();
  if (icu == nullptr) return false;
  UErrorCode status = U_ZERO_ERROR;
  return icu->uscript_getScript(static_cast<UChar32>(c), &status) == USCRIPT_HAN;
}

// Composes letters typed as a letter and its accents ("e" + U+0301 as "é").
std::u32string ComposedPart(std::u32string_view text) {
  const IcuFunctions* icu = Icu();
  if (icu == nullptr) return std::u32string(text);
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfc = icu->unorm2_getNFCInstance(&status);
  if (U_FAILURE(status)) return std::u32string(text);
  const std::u16string s = ToUtf16(*icu, text);
  const auto* in = reinterpret_cast<const UChar*>(s.data());
  const auto length = static_cast<int32_t>(s.size());
  if (icu->unorm2_isNormalized(nfc, in, length, &status) && U_SUCCESS(status)) return std::u32string(text);
  // Room for what composing makes of most texts, and once more with the
  // length ICU asks for when that is short.
  std::u16string composed(s.size() + 16, u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    status = U_ZERO_ERROR;
    const int32_t n = icu->unorm2_normalize(nfc, in, length, reinterpret_cast<UChar*>(composed.data()),
                                            static_cast<int32_t>(composed.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      composed.resize(static_cast<std::size_t>(n));
      continue;
    }
    if (U_FAILURE(status)) break;
    composed.resize(static_cast<std::size_t>(n));
    return ToUtf32(*icu, composed);
  }
  return std::u32string(text);
}

// Stands for a byte that was no UTF-8 among the characters.
constexpr char32_t kInvalidByte = 0x110000;

// ComposedPart of each stretch between bytes that were no UTF-8.
std::u32string Composed(std::u32string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = std::min(text.find(kInvalidByte, at), text.size());
    out += ComposedPart(text.substr(at, end - at));
    if (end < text.size()) out += kInvalidByte;
    at = end + 1;
  }
  return out;
}
constexpr char32_t kNoBreakSpace = 0xA0;

// Every character below U+0300 is composed as it stands and Latin or common
// to all scripts: the first marks and the first other script come after it.
constexpr char32_t kFirstMark = 0x300;


// UTF-8 as characters; each byte that starts no valid character is one kInvalidByte.
std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t at = 0; at < s.size();) {
    const auto b0 = static_cast<uint8_t>(s[at]);
    const int len = b0 < 0x80                   ? 1
                    : b0 >= 0xC2 && b0 <= 0xDF ? 2
                    : b0 >= 0xE0 && b0 <= 0xEF ? 3
                    : b0 >= 0xF0 && b0 <= 0xF4 ? 4
                                               : -1;
    char32_t c = len == 1 ? b0 : len > 1 ? static_cast<char32_t>(b0 & (0x7F >> len)) : 0;
    bool ok = len > 0 && at + static_cast<std::size_t>(len) <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      const auto b = static_cast<uint8_t>(s[at + static_cast<std::size_t>(k)]);
      ok = (b & 0xC0) == 0x80;
      c = (c << 6) | (b & 0x3F);
    }
    ok = ok && !(len == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) &&
         !(len == 4 && (c < 0x10000 || c > 0x10FFFF));
    if (!ok) {
      out += kInvalidByte;
      ++at;
      continue;
    }
    out += c;
    at += static_cast<std::size_t>(len);
  }
  return out;
}

bool AllAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

// ---- The converter ----------------------------------------------------------

struct TextConverter::Descriptors {
  Converter lookAlike{"CP437//TRANSLIT", "UTF-8"};
  Converter outward{"UTF-8", "CP437"};
  locale_t utf8Ctype = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  ~Descriptors() {
    if (utf8Ctype != static_cast<locale_t>(nullptr)) freelocale(utf8Ctype);
  }
};

TextConverter::TextConverter() : descriptors_(std::make_unique<Descriptors>()) {}
TextConverter::~TextConverter() = default;

const TextConverter::Form& TextConverter::formOf(char32_t c) {
  if (auto it = forms_.find(c); it != forms_.end()) return it->second;
  Form form;
  if (const int code = platform::TypedUnicodeToCp437(c); code >= 0) {
    form.cp437 = std::string(1, static_cast<char>(code));
  } else if ((c < kFirstMark || !IsMark(c)) && descriptors_->lookAlike.ok()) {
    // glibc's look-alikes; it writes "?" where it knows none.
    std::string utf8;
    platform::AppendUtf8(utf8, c);
    std::string out;
    bool bad = false;
    {
      LocaleScope utf8Ctype(descriptors_->utf8Ctype);
      descriptors_->lookAlike.run(utf8, out, [&](std::string&) { bad = true; });
    }
    bool usable = !bad && !out.empty() && out.find('?') == std::string::npos;
    for (char b : out) {
      const auto code = static_cast<uint8_t>(b);
      usable = usable && code >= 32 && code != 127 && code != 255;
    }
    if (usable) form = Form{out, true};
  } else if (c >= kFirstMark && IsMark(c)) {
    // An accent CP437 cannot put on its letter: the letter stands alone.
    form = Form{"", true};
  }
  return forms_.emplace(c, std::move(form)).first->second;
}

void TextConverter::convert(std::u32string_view input, bool romanizeKept, ConvertedText& out, bool hardBlanks) {
  // Text of those characters alone (Latin letters with their accents, as
  // most names of most files) needs nothing of ICU.
  const bool early = std::all_of(input.begin(), input.end(), [](char32_t c) { return c < kFirstMark; });
  const std::u32string text = early ? std::u32string(input) : Composed(input);
  auto putLatin = [&](char32_t c) {
    if (c < 0x80) {
      out.text += static_cast<char>(c);
      return;
    }
    if (c == kInvalidByte) {
      out.text += '?';
      out.invalid = true;
      return;
    }
    if (c == kNoBreakSpace) {
      out.text += hardBlanks ? '\xFF' : ' ';
      return;
    }
    const Form& form = formOf(c);
    if (form.lookAlike) {
      out.text += form.cp437;
      out.transliterated = true;
    } else if (form.cp437.empty()) {
      platform::AppendUtf8(out.leftOut, c);
    } else {
      out.text += form.cp437;
    }
  };
  for (std::size_t at = 0; at < text.size();) {
    if (early || !OfOtherScript(text[at])) {
      putLatin(text[at++]);
      continue;
    }
    // A word of another script, with its marks.
    std::size_t end = at;
    bool han = false, allKept = true;
    while (end < text.size() && (OfOtherScript(text[end]) || IsMark(text[end]))) {
      han = han || IsHan(text[end]);
      allKept = allKept && platform::TypedUnicodeToCp437(text[end]) >= 0;
      ++end;
    }
    const std::u32string_view word = std::u32string_view(text).substr(at, end - at);
    // CP437's few Greek letters stand for themselves as symbols ("π r²",
    // "Σ"), alone between other characters; a word of two or more Greek
    // letters is Greek, and romanized.
    if (allKept && !romanizeKept && end - at == 1) {
      for (char32_t c : word) putLatin(c);
    } else {
      const bool before = out.transliterated;
      for (char32_t c : (han ? Romanizer::han() : Romanizer::general()).romanize(word)) putLatin(c);
      out.transliterated = before;  // the romanized letters' own accents are part of romanizing
      out.romanized = true;
    }
    at = end;
  }
}

ConvertedText TextConverter::toCp437(std::string_view utf8) {
  ConvertedText result;
  if (AllAscii(utf8)) {  // the same bytes in both: most fields of most files
    result.text = std::string(utf8);
    return result;
  }
  convert(DecodeUtf8(utf8), false, result);
  return result;
}

ConvertedText TextConverter::toCp437Name(std::string_view utf8) {
  ConvertedText result;
  if (AllAscii(utf8)) {
    result.text = std::string(utf8);
    return result;
  }
  convert(DecodeUtf8(utf8), false, result, true);
  return result;
}

ConvertedText TextConverter::typedToCp437(std::u32string_view typed, bool wordGoesOn, bool pasted) {
  // A word of another script typed letter by letter is romanized as a word
  // ("ου" is "ou", where "υ" alone is "y"): each letter adds what the whole
  // word's romanization adds to what is already typed.
  if (wordGoesOn && typedWord_.romanized) {
    const std::u32string word = typedWord_.letters + std::u32string(typed);
    ConvertedText whole;
    convert(word, true, whole);
    if (whole.leftOut.empty() && !whole.invalid && whole.text.starts_with(typedWord_.cp437)) {
      ConvertedText added = whole;
      added.text = whole.text.substr(typedWord_.cp437.size());
      typedWord_ = {word, whole.text, true};
      return added;
    }
  }
  // A letter cannot be taken back once it has gone in, and the first
  // letter of a typed Greek word ("Σ" of "Σοφία") would stand as a symbol:
  // typed letters of other scripts are all romanized.
  ConvertedText result;
  convert(typed, !pasted || (wordGoesOn && typedWord_.romanized), result);
  if (result.romanized)
    typedWord_ = {std::u32string(typed), result.text, true};
  else
    typedWord_ = {};
  return result;
}

std::string TextConverter::toUtf8(std::string_view cp437) {
  std::string out;
  appendUtf8(out, cp437);
  return out;
}

void TextConverter::appendUtf8(std::string& out, std::string_view cp437) {
  if (AllAscii(cp437)) {
    out.append(cp437);
    return;
  }
  out.reserve(out.size() + cp437.size() + cp437.size() / 4);
  if (!descriptors_->outward.ok()) {
    for (char c : cp437) out += static_cast<unsigned char>(c) < 0x80 ? c : '?';
    return;
  }
  descriptors_->outward.run(cp437, out, [](std::string& o) { o += '?'; });
}

ConvertedText Utf8ToCp437(std::string_view utf8) { return TextConverter().toCp437(utf8); }

std::string Cp437ToUtf8(std::string_view cp437) { return TextConverter().toUtf8(cp437); }

bool CharsetToUtf8(const std::string& charset, std::string_view text, std::string& out) {
  out.clear();
  Converter converter("UTF-8", charset.c_str());
  if (!converter.ok()) return false;
  bool bad = false;
  converter.run(text, out, [&](std::string& o) {
    o += '?';
    bad = true;
  });
  return !bad;
}

std::string RomanizingProblem() { return IcuOpened().problem; }

void UseTextConversionForTyping() {
  // One converter for the whole session, so each character is worked out
  // once; made at the first character that needs it, not at start-up.
  auto converter = std::make_shared<std::unique_ptr<TextConverter>>();
  platform::SetTypedTextConversion([converter](std::u32string_view run, bool wordGoesOn, bool pasted) {
    if (!*converter) *converter = std::make_unique<TextConverter>();
    const ConvertedText t = (*converter)->typedToCp437(run, wordGoesOn, pasted);
    return platform::TypedText{t.text, !t.leftOut.empty() || t.invalid};
  });
}
