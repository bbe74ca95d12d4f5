#include "services/printer_status.h"

int PrinterStatus(int) { return 2; }
