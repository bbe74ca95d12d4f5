#include "app/file_errors.h"

void ReportFileError(ScreenContext&, const std::string&, const std::string&) {}
