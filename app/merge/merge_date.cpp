// The text of "<DATE>".
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/interchange/text_convert.h"
#include "app/merge/merge.h"

namespace {

constexpr char kDateVariable[] = "PENWRIGHT_DATE";

// Puts zeros in front up to `width`; a longer number is left whole.
std::string TwoOrFourDigits(int value, int width) {
  std::string text = std::to_string(value);
  return std::string(text.size() < static_cast<std::size_t>(width) ? width - text.size() : 0, '0') + text;
}

// tm_mon counts from 0 and tm_year from 1900, so month 2, day 5, year 124 gives "03-05-2024".
std::string DefaultDate(const std::tm& date) {
  return TwoOrFourDigits(date.tm_mon + 1, 2) + "-" + TwoOrFourDigits(date.tm_mday, 2) + "-" +
         TwoOrFourDigits(date.tm_year + 1900, 4);
}

// The time conventions of the user's LC_TIME, whatever the program's own
// locale; freed on destruction.
class TimeLocale {
 public:
  // LC_CTYPE comes along because the codeset asked for in format() belongs to it. When the user's
  // settings name a locale the system cannot supply, newlocale returns null and the "C" locale
  // stands in.
  TimeLocale() : locale_(newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr))) {
    if (locale_ == static_cast<locale_t>(nullptr))
      locale_ = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
  }
  ~TimeLocale() {
    if (locale_ != static_cast<locale_t>(nullptr)) freelocale(locale_);
  }
  // A copy would free the same locale twice.
  TimeLocale(const TimeLocale&) = delete;
  TimeLocale& operator=(const TimeLocale&) = delete;

  // The date in `format`, in code page 437.
  std::string format(const char* format, const std::tm& date) const {
    char text[256];
    const std::size_t length = strftime_l(text, sizeof text, format, &date, locale_);
    const std::string raw(text, length);
    const char* codeset = nl_langinfo_l(CODESET, locale_);
    std::string utf8;
    // Text already in UTF-8, and text that CharsetToUtf8 fails on, goes on as it is and is read as
    // UTF-8 in the next step.
    if (codeset == nullptr || std::strcmp(codeset, "UTF-8") == 0 || !CharsetToUtf8(codeset, raw, utf8)) utf8 = raw;
    return Utf8ToCp437(utf8).text;
  }

 private:
  locale_t locale_;
};

// "100%%" and "%%d" hold none, as the pair is skipped whole; a lone % at the end does not count
// either.
bool HoldsConversion(const std::string& format) {
  for (std::size_t i = 0; i + 1 < format.size(); ++i) {
    if (format[i] != '%') continue;
    if (format[i + 1] != '%') return true;
    ++i;  // "%%" is a percent sign
  }
  return false;
}

}  // namespace

std::string DateText(const std::tm& date) {
  const char* format = std::getenv(kDateVariable);
  // A format refused at start-up is never used; a long one cannot get here.
  if (format == nullptr || !HoldsConversion(format)) return DefaultDate(date);
  return TimeLocale().format(format, date);
}

std::string DateFormatProblem() {
  const char* value = std::getenv(kDateVariable);
  if (value == nullptr) return {};
  const std::string format = value;
  const std::string& shown = format;
  // Set but empty is an error here, while an unset variable means the default date.
  if (format.empty())
    return std::string(kDateVariable) + " is empty (unset it for MM-DD-YYYY, or give a format such as %d.%m.%Y)";
  if (!HoldsConversion(format))
    return std::string(kDateVariable) + "=" + shown + " holds no conversion such as %d, %m or %Y";
  // Every day of a leap year: each month and weekday name comes up.
  const TimeLocale locale;
  std::size_t longest = 0;
  for (int day = 0; day < 366; ++day) {
    std::tm date{};
    // mktime turns the running day into a real date, so January 60 becomes February 29, and fills
    // in the weekday that the names need. Noon keeps a daylight saving shift of an hour from
    // moving the date to another day.
    date.tm_year = 2028 - 1900, date.tm_mon = 0, date.tm_mday = 1 + day, date.tm_hour = 12;
    std::mktime(&date);
    // Measured after the conversion to code page 437, as the date goes into the letter.
    longest = std::max(longest, locale.format(value, date).size());
  }
  if (longest > kMostDateCharacters)
    return std::string(kDateVariable) + "=" + shown + " gives dates of up to " + std::to_string(longest) +
           " characters; a date may have at most " + std::to_string(kMostDateCharacters);
  return {};
}
