/*
 * Turns error numbers into words; a code of 256 or more carries an errno, so 258 gives the text of
 * errno 2.
 */
#include "app/stores/error_texts.h"

#include <cstring>

#include "platform/safe_file.h"

std::string ReasonOfErrno(int error) {
  if (error == platform::kNotRegularFile) return "not a regular file";
  const char* text = std::strerror(error);
  return text != nullptr ? std::string(text) : "Error " + std::to_string(error);
}

std::string ReasonOfErrorWord(int16_t code) {
  if (code >= 256) return ReasonOfErrno(code - 256);
  return "Error " + std::to_string(code);
}
