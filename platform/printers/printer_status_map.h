#pragma once
// Pure mappings from what each kind of printer target reports to the
// uniform status byte: bit 7 busy, 6 acknowledge, 5 out of paper,
// 4 selected (on line), 3 error; exactly 0x10 when ready.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

inline constexpr int kPrinterReady = 0x10;
inline constexpr int kPrinterMissing = 2;  // no such printer, no target, or no answer
inline constexpr int kPrinterBusy = 0x80;
inline constexpr int kPrinterAck = 0x40;
inline constexpr int kPrinterPaperOut = 0x20;
inline constexpr int kPrinterError = 0x08;

// LPGETSTATUS of a parallel port: the status register, with busy,
// acknowledge and error active low.
int ParallelStatusByte(int raw);

// LPGETSTATUS of a USB printer: only paper empty, select and not-error mean anything.
int UsbStatusByte(int raw);

// What the scheduler says about one queue.
struct CupsQueueState {
  bool answered = false;             // the scheduler answered in time
  bool found = false;                // the queue exists
  bool accepting = false;            // printer-is-accepting-jobs
  int state = 0;                     // printer-state: 3 idle, 4 processing, 5 stopped
  std::vector<std::string> reasons;  // printer-state-reasons
};

inline constexpr int kCupsIdle = 3;
inline constexpr int kCupsProcessing = 4;
inline constexpr int kCupsStopped = 5;

int CupsStatusByte(const CupsQueueState& queue);

// Why a port with this status byte is not ready, in plain words; empty when
// it is ready.
std::string PortStatusReason(int status);

// Why a queue is not ready, in plain words; empty when it is ready.
// `named` says whether the queue was named or is the default destination.
std::string CupsNotReadyReason(const CupsQueueState& queue, bool named);

}  // namespace platform
