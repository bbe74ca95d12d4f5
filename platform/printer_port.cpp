#include "platform/printer_port.h"

#include <cstdlib>

#include "platform/pc.h"
#include "platform/printer_cups.h"
#include "platform/printer_device.h"
#include "platform/printer_file.h"
#include "platform/printer_status_map.h"
#include "platform/printer_target.h"

namespace platform {
namespace {

constexpr const char* kAutomaticDevice = "/dev/lp0";

// The automatic choice: the CUPS default destination if CUPS answers with
// one, else the first parallel port if it opens, else no printer.
struct Choice {
  PrinterTarget target;
  int cupsStatus = kPrinterMissing;  // already asked, when the choice is CUPS
};

Choice ChooseAutomatically() {
  const CupsQuery cups = QueryCupsQueue("");
  if (cups.queue.answered && cups.queue.found) {
    return {{TargetKind::Cups, cups.name}, CupsStatusByte(cups.queue)};
  }
  if (DeviceOpens(kAutomaticDevice)) return {{TargetKind::Device, kAutomaticDevice}};
  return {{TargetKind::Unknown, ""}};
}

PrinterTarget ConfiguredTarget() { return ParsePrinterTarget(std::getenv("PENWRIGHT_PRINTER")); }

// Asking a printer and sending to one may block for seconds: the screen
// drawn so far is shown first.
void ShowScreenBeforeBlocking() {
  if (pcInstalled()) pc().presentNow();
}

}  // namespace

int PrinterStatusByte(int printer) {
  if (printer != 1) return kPrinterMissing;
  ShowScreenBeforeBlocking();
  PrinterTarget target = ConfiguredTarget();
  if (target.kind == TargetKind::Automatic) {
    const Choice choice = ChooseAutomatically();
    if (choice.target.kind == TargetKind::Cups) return choice.cupsStatus;
    target = choice.target;
  }
  switch (target.kind) {
    case TargetKind::Cups:
      return CupsStatusByte(QueryCupsQueue(target.where).queue);
    case TargetKind::Device:
      return DeviceStatusByte(target.where);
    case TargetKind::File:
      return FileStatusByte(target.where);
    case TargetKind::Automatic:
    case TargetKind::Unknown:
      break;
  }
  return kPrinterMissing;
}

std::unique_ptr<PrinterJob> OpenPrinterJob(std::string& error) {
  ShowScreenBeforeBlocking();
  PrinterTarget target = ConfiguredTarget();
  if (target.kind == TargetKind::Automatic) {
    target = ChooseAutomatically().target;
    if (target.kind == TargetKind::Unknown) {
      error = "no printer: CUPS has no default destination and " + std::string(kAutomaticDevice) +
              " cannot be opened";
      return nullptr;
    }
  }
  switch (target.kind) {
    case TargetKind::Cups:
      return OpenCupsJob(target.where, error);
    case TargetKind::Device:
      return OpenDeviceJob(target.where, error);
    case TargetKind::File:
      return OpenFileJob(target.where, error);
    case TargetKind::Automatic:
    case TargetKind::Unknown:
      break;
  }
  error = "PENWRIGHT_PRINTER=" + target.where +
          " names no printer (use cups, cups:NAME, device:PATH or file:PATH)";
  return nullptr;
}

}  // namespace platform
