#pragma once
// Status byte of printer 1-4 (16 = ready; 2 = no such printer / no answer).
int PrinterStatus(int printer);
