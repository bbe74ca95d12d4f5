#pragma once
// Status byte of printer 1-4 (16 = ready; 2 = no such printer / no answer).
#include <string>

int PrinterStatus(int printer);

// Why the printer was not ready at the latest PrinterStatus call, in plain
// words ("paper out", "printer off line", "queue stopped", "no such queue",
// "CUPS does not answer", "cannot write /path: Permission denied"); empty
// when it was ready.
std::string PrinterNotReadyReason();
