#include "platform/printers/printer_media.h"

#include <langinfo.h>
#include <locale.h>
#include <strings.h>

#include <cstdint>
#include <cstdlib>

namespace platform {

const char* MediaName(Media media) { return media == Media::Letter ? "Letter" : "A4"; }

Media MediaForPaperHeight(int millimetres) { return millimetres == 279 ? Media::Letter : Media::A4; }

Media LocaleMedia() {
  // A locale object of its own: the program's global locale is left alone.
  const locale_t paper = ::newlocale(LC_PAPER_MASK, "", static_cast<locale_t>(nullptr));
  if (paper == static_cast<locale_t>(nullptr)) return Media::A4;
  // glibc hands the number back in the pointer's place.
  const auto height = static_cast<int>(reinterpret_cast<intptr_t>(::nl_langinfo_l(_NL_PAPER_HEIGHT, paper)));
  ::freelocale(paper);
  return MediaForPaperHeight(height);
}

std::optional<Media> ConfiguredMedia(std::string* problem) {
  const char* value = std::getenv("PENWRIGHT_MEDIA");
  if (value == nullptr || *value == '\0') return LocaleMedia();
  if (::strcasecmp(value, "A4") == 0) return Media::A4;
  if (::strcasecmp(value, "Letter") == 0) return Media::Letter;
  if (problem != nullptr) *problem = "PENWRIGHT_MEDIA=" + std::string(value) + " is not a paper size for printing (use A4 or Letter)";
  return std::nullopt;
}

}  // namespace platform
