/*
 * Feeds a queue of scripted events to the emulated PC in place of a terminal. The building methods
 * append to events_ and pump() takes from its front: checks run on the spot and the loop goes on,
 * while any other event ends the call. The clock nowMs_ moves only when a wait event is taken or
 * sleep() is called. Held endings live in terminal_signals and are looked at on entry to pump()
 * and sleep().
 */
#include "platform/terminal/scripted_backend.h"

#include <algorithm>

#include "platform/terminal/internal/input_decoder.h"
#include "platform/terminal/terminal_signals.h"
#include "platform/terminal/typed_text.h"

namespace platform {

namespace sig = terminal_signals;

// The held ending is kept outside this object, so one left by an earlier session would end this
// one at its first poll.
ScriptedBackend::ScriptedBackend(ScriptedOptions options) : options_(options) { sig::ClearHeldEnding(); }

void ScriptedBackend::attach(Pc& pc) const {
  pc.video.colour = options_.colour;
  pc.video.mode = options_.colour ? kColourTextMode : kMonoTextMode;
  pc.mouse.present = options_.mouseButtons > 0;
  pc.mouse.buttonCount = options_.mouseButtons;
}

ScriptedBackend::Event ScriptedBackend::make(Kind kind) {
  Event e;
  e.kind = kind;
  return e;
}

void ScriptedBackend::key(Key key) {
  Event e = make(Kind::Key);
  e.key = key;
  events_.push_back(std::move(e));
}

void ScriptedBackend::terminalBytes(std::string bytes) {
  Event e = make(Kind::Bytes);
  e.bytes = std::move(bytes);
  events_.push_back(std::move(e));
}

// As the terminal backend takes them: characters in a row are one run.
void ScriptedBackend::typeBytes(Pc& pc, const std::string& bytes) {
  InputDecoder decoder;
  std::vector<InputEvent> events;
  decoder.feed(bytes, 0, events);
  // The decoder lives for this call only, so a sequence still incomplete after the last byte is
  // settled here, by a clock far past the feed at 0.
  decoder.expire(1000000, events);
  bool& typedText = typedText_;
  for (std::size_t k = 0; k < events.size(); ++k) {
    const InputEvent& e = events[k];
    if (e.kind == InputEvent::Kind::Text) {
      std::u32string run;
      for (; k < events.size() && events[k].kind == InputEvent::Kind::Text && events[k].pasted == e.pasted; ++k)
        run += events[k].text;
      // Steps back for the outer ++k: with text at 0 to 2 and a key at 3, k goes from 3 to 2 and
      // then to 3, so the key is not skipped.
      --k;
      if (!TypeForeignText(pc.keyboard, run, typedText, e.pasted)) ++bells_;
      typedText = true;
      continue;
    }
    typedText = false;
    if (e.kind == InputEvent::Kind::Key) pc.keyboard.type(e.key);
    if (e.kind == InputEvent::Kind::Refused) ++bells_;
  }
}

void ScriptedBackend::mouseDown(int button, int row, int col) {
  Event e = make(Kind::Down);
  e.button = button, e.row = row, e.col = col;
  events_.push_back(std::move(e));
}

void ScriptedBackend::mouseMove(int row, int col) {
  Event e = make(Kind::Move);
  e.row = row, e.col = col;
  events_.push_back(std::move(e));
}

void ScriptedBackend::mouseUp(int button) {
  Event e = make(Kind::Up);
  e.button = button;
  events_.push_back(std::move(e));
}

void ScriptedBackend::wait(int ms) {
  Event e = make(Kind::Wait);
  e.ms = ms;
  events_.push_back(std::move(e));
}

void ScriptedBackend::call(std::function<void()> check) {
  Event e = make(Kind::Call);
  e.check = std::move(check);
  events_.push_back(std::move(e));
}

void ScriptedBackend::endingSignal(int sig) {
  Event e = make(Kind::Ending);
  e.button = sig;
  events_.push_back(std::move(e));
}

void ScriptedBackend::endIfLetGo() {
  if (int held = sig::HeldEnding(); held != 0 && !sig::EndingsHeld()) {
    // Cleared before the throw, so that a later poll does not raise the same ending again.
    sig::ClearHeldEnding();
    throw ScriptEnded{held};
  }
}

void ScriptedBackend::present(const Pc& pc) {
  ++presents_;
  if (presentWatcher_) presentWatcher_(pc);
}

bool ScriptedBackend::pump(Pc& pc, int timeoutMs) {
  endIfLetGo();
  while (!events_.empty()) {
    Event e = std::move(events_.front());
    events_.pop_front();
    switch (e.kind) {
      case Kind::Call:
        present(pc);
        e.check();
        continue;
      case Kind::Wait:
        // Time moves by the event's own length, whatever timeoutMs says: a 500 ms wait taken by a
        // 100 ms poll advances the clock 500.
        nowMs_ += e.ms;
        return false;
      case Kind::Key:
        pc.keyboard.type(e.key);
        typedText_ = false;
        return true;
      case Kind::Bytes:
        typeBytes(pc, e.bytes);
        return true;
      case Kind::Down:
        pc.mouse.buttons = static_cast<uint8_t>(pc.mouse.buttons | e.button);
        pc.mouse.moveTo(e.row, e.col);
        return true;
      case Kind::Move:
        pc.mouse.moveTo(e.row, e.col);
        return true;
      case Kind::Up:
        pc.mouse.buttons = static_cast<uint8_t>(pc.mouse.buttons & ~e.button);
        return true;
      case Kind::Ending:
        if (!sig::EndingsHeld()) throw ScriptEnded{e.button};
        // Under a hold the poll returns false so that the loop gets control; endIfLetGo() throws
        // at the first pump or sleep after the hold.
        sig::NoteEnding(e.button);
        return false;
    }
  }
  present(pc);
  // A look without waiting finds nothing; a program that waits (or holds a
  // button down for a release that will never come) has run out of script.
  if (timeoutMs == 0) return false;
  throw ScriptExhausted{};
}

void ScriptedBackend::sleep(Pc&, int timeMs) {
  endIfLetGo();
  nowMs_ += std::max(timeMs, 0);
}

}  // namespace platform
