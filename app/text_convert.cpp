#include "app/text_convert.h"

#include <iconv.h>
#include <locale.h>

#include <cerrno>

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

// Makes the calling thread use a UTF-8 character type while alive: glibc's
// transliteration tables are those of the current LC_CTYPE.
class Utf8CtypeScope {
 public:
  Utf8CtypeScope() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))) {
    if (locale_ != static_cast<locale_t>(nullptr)) previous_ = uselocale(locale_);
  }
  ~Utf8CtypeScope() {
    if (locale_ == static_cast<locale_t>(nullptr)) return;
    uselocale(previous_);
    freelocale(locale_);
  }
  Utf8CtypeScope(const Utf8CtypeScope&) = delete;
  Utf8CtypeScope& operator=(const Utf8CtypeScope&) = delete;

 private:
  locale_t locale_;
  locale_t previous_ = static_cast<locale_t>(nullptr);
};

constexpr std::string_view kNoBreakSpace = "\xC2\xA0";

}  // namespace

ConvertedText Utf8ToCp437(std::string_view utf8) {
  ConvertedText result;
  // A no-break space is a blank here; split around it so iconv never sees it.
  std::string input;
  input.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    if (utf8.substr(at, kNoBreakSpace.size()) == kNoBreakSpace) {
      input += ' ';
      at += kNoBreakSpace.size();
    } else {
      input += utf8[at++];
    }
  }
  Utf8CtypeScope utf8Ctype;
  Converter converter("CP437//TRANSLIT", "UTF-8");
  if (!converter.ok()) {  // no CP437 in this C library: keep ASCII only
    for (char c : input) {
      const bool ascii = static_cast<unsigned char>(c) < 0x80;
      result.text += ascii ? c : '?';
      if (!ascii) result.transliterated = true;
    }
    return result;
  }
  const std::size_t irreversible = converter.run(input, result.text, [&](std::string& out) {
    out += '?';
    result.invalid = true;
  });
  result.transliterated = irreversible > 0;
  return result;
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() + cp437.size() / 4);
  Converter converter("UTF-8", "CP437");
  if (!converter.ok()) {
    for (char c : cp437) out += static_cast<unsigned char>(c) < 0x80 ? c : '?';
    return out;
  }
  converter.run(cp437, out, [](std::string& o) { o += '?'; });
  return out;
}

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
