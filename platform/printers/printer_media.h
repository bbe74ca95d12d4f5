#pragma once
// The sheet size of a PDF print run: PENWRIGHT_MEDIA, or the locale's paper.
#include <optional>
#include <string>

namespace platform {

enum class Media { A4, Letter };

// The name the print filters know it by ("A4", "Letter").
const char* MediaName(Media media);

// The paper of the locale's LC_PAPER (from LC_ALL, LC_PAPER or LANG as the
// environment has them now): Letter where its sheets are 279 mm high, as in
// the US locales, A4 everywhere else.
Media LocaleMedia();

// Letter where the paper is 279 mm high, A4 for anything else.
Media MediaForPaperHeight(int millimetres);

// PENWRIGHT_MEDIA ("A4" or "Letter", any case), else the locale's paper.
// Any other value gives nullopt and the reason in `problem`: a 66-line page
// fits one sheet of these two sizes only.
std::optional<Media> ConfiguredMedia(std::string* problem = nullptr);

}  // namespace platform
