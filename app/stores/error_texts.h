#pragma once
// The error texts: the words for a failure, as the error box and the
// subcommands' messages give them.
#include <cstdint>
#include <string>

// The system's text for an errno value ("No space left on device").
std::string ReasonOfErrno(int error);
// The reason behind a services error word (LastError): 256 + errno gives the
// system's text; anything else a short description of the code.
std::string ReasonOfErrorWord(int16_t code);
