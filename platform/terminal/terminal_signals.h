#pragma once
// Signals of the terminal backend. Handlers only record: SIGWINCH, SIGCONT,
// SIGTSTP and the ending signals (SIGTERM, SIGHUP, SIGINT, SIGQUIT) write
// their number to a self-pipe that the input loop polls with the terminal.
// Crash signals are the exception: they run one async-signal-safe restore of
// the terminal (fixed bytes and the saved termios) and die by the signal; so
// does a second ending signal, and so does the first one when the input loop
// has not acted on it within 0.6 s (a program blocked anywhere still ends
// within a second, the terminal given back). The grace timer uses SIGALRM.
#include <termios.h>

#include <string>
#include <vector>

namespace platform::terminal_signals {

// Installs the handlers. `emergency` is written to ttyFd by a crash signal
// before `saved` is put back. False with `error` set on failure.
bool Install(int ttyFd, const termios& saved, const std::string& emergency, std::string& error);
// Replaces the bytes a crash signal writes (once more modes are in use).
void SetEmergency(const std::string& emergency);
// Puts the previous handlers back and closes the pipe.
void Remove();
// The pipe's reading end, to poll; -1 when not installed.
int PipeFd();
// The signals recorded since the last call, in order of arrival.
std::vector<int> Take();
// True for the signals that end the program.
bool IsEnding(int sig);
// Ending signals held for a loop that must put its work in safety first (the
// editor rescuing its text). While held, a backend that meets an ending
// signal notes it here instead of ending the program; the loop sees it with
// HeldEnding(), saves, and lets go with HoldEndings(false), after which the
// backend's next poll ends the program by that signal.
void HoldEndings(bool hold);
bool EndingsHeld();
// Notes an ending signal met while held; the first one is kept.
void NoteEnding(int sig);
// The ending signal noted while held, 0 when none.
int HeldEnding();
// Forgets a noted signal and lets go (a fresh emulated PC in the tests).
void ClearHeldEnding();
// Stops the process as the default SIGTSTP does; returns once continued.
void StopSelf();
// Dies by `sig` with its default action.
[[noreturn]] void DieBy(int sig);

}  // namespace platform::terminal_signals
