#include "services/printer_status.h"

#include "platform/printer_port.h"

int PrinterStatus(int printer) { return platform::PrinterStatusByte(printer); }
