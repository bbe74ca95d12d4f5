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

constexpr std::string_view kNoBreakSpace = "\xC2\xA0";

}  // namespace

struct TextConverter::Descriptors {
  Converter inward{"CP437//TRANSLIT", "UTF-8"};
  Converter outward{"UTF-8", "CP437"};
  locale_t utf8Ctype = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  ~Descriptors() {
    if (utf8Ctype != static_cast<locale_t>(nullptr)) freelocale(utf8Ctype);
  }
};

TextConverter::TextConverter() : descriptors_(std::make_unique<Descriptors>()) {}
TextConverter::~TextConverter() = default;

ConvertedText TextConverter::toCp437(std::string_view utf8) {
  ConvertedText result;
  // A no-break space is a blank here, so iconv never sees it.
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
  bool ascii = true;
  for (char c : input) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {  // the same bytes in both: most fields of most files
    result.text = std::move(input);
    return result;
  }
  if (!descriptors_->inward.ok()) {  // no CP437 in this C library: keep ASCII only
    for (char c : input) result.text += static_cast<unsigned char>(c) < 0x80 ? c : '?';
    result.transliterated = true;
    return result;
  }
  LocaleScope utf8Ctype(descriptors_->utf8Ctype);
  const std::size_t irreversible = descriptors_->inward.run(input, result.text, [&](std::string& out) {
    out += '?';
    result.invalid = true;
  });
  result.transliterated = irreversible > 0;
  return result;
}

std::string TextConverter::toUtf8(std::string_view cp437) {
  bool ascii = true;
  for (char c : cp437) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return std::string(cp437);
  std::string out;
  out.reserve(cp437.size() + cp437.size() / 4);
  if (!descriptors_->outward.ok()) {
    for (char c : cp437) out += static_cast<unsigned char>(c) < 0x80 ? c : '?';
    return out;
  }
  descriptors_->outward.run(cp437, out, [](std::string& o) { o += '?'; });
  return out;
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
