#pragma once

#include <signal.h>
#include <termios.h>

#include <string_view>

namespace brix::term {

// The signals that end the process when nothing handles them, other than
// the faults of the program itself and SIGPIPE (after which nothing can be
// written anyway): SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,
// SIGALRM and the other timers, SIGXCPU, SIGIO, SIGPWR and the real-time
// signals.
//
// brix lets every one of them end it as before (same signal, so the exit
// status stays true), but first, from the handler: whatever BRIX printed
// and brix still holds is written out (into a file or pipe too), the cursor
// is moved past a line being edited, and a terminal left raw by `input` or
// `getchar` gets its own mode back.

// Installs that handler for every ending signal that the process does not
// ignore (a signal ignored from the start, as under nohup, stays ignored),
// and blocks them in the calling thread; the thread that runs BRIX lets
// them through with unblockEndingSignals, so that they are handled there.
void installEndingSignalHandlers();
void unblockEndingSignals();

// The ending signals, for code that must not be interrupted by one.
sigset_t endingSignals();

// The terminal's own mode, to be put back when a signal ends the process
// (and by Ctrl-Z); while no mode is remembered nothing is put back.
void rememberTerminalMode(const termios& mode);
void forgetTerminalMode();
// The mode remembered last.
const termios& rememberedTerminalMode();

// Bytes written to standard output, before the terminal's mode is put back,
// when a signal ends or stops the process: for the line editor, what moves
// the cursor past the line being edited. Empty clears them; longer than 256
// bytes is taken as empty.
void setSignalEpilogue(std::string_view bytes);

// What the handler does before the process ends (or stops): the epilogue,
// then the terminal's own mode. Async-signal-safe.
void putTerminalRight();

} // namespace brix::term
