#pragma once
// ModArret: the program's end by a termination signal (SIGTERM, SIGINT,
// SIGHUP: a service stopped, a session closed, Ctrl+C), whatever is open (a
// box of a host's order, a user's dialog, a print under way, a host's
// edition), and what the program does once its main loop has returned.
//
// A signal ends the program within moments and without a question, as
// nobody may be there to answer one: every host's connection is closed at
// once (a message under way gets no reply), every box and dialog returns
// with its cancel answer, the routines on the stack return (a print under
// way stops unprinted), then the main loop returns. The document windows
// close without saving over their files: what a user had not saved is
// written as a recovery copy into a folder of the user's own
// (shell/ModRecuperation.h), and each such document is named in the log with
// its copy. The log files are closed whole.

class frmMain;

// Blocks SIGTERM, SIGINT and SIGHUP: the first thing the program does, so
// that a signal that comes before they are handled waits for the handler
// rather than ending the program at once.
void fa_App_Bloquer_signaux();
// Installs the handling of SIGTERM, SIGINT and SIGHUP, then unblocks them
// (a signal that came while they were blocked is handled then): each is
// handed to the event loop through a pair of sockets that does not block and
// that no program the print path starts inherits (a signal handler only
// writes one byte, and makes a wait for a lock under way give up:
// platform/SafeLock.h), which runs fa_App_Arret_signal at its next turn,
// inside whatever loop runs. A signal the program was started to ignore (SIGHUP
// under nohup) stays ignored.
void fa_App_Armer_signaux();
// True from the instant a termination signal is received (its handler
// runs), before the event loop takes it in: the program ends, and the order
// it cut gets no reply (a carrier sends none from then on), whatever that
// order's routine made of being cut short (a lock wait given up).
bool fa_App_Signal_recu();
// What a termination signal does, once, from the event loop: the log line
// "Arrêt demandé (SIGTERM)", every host's connection closed, the end of the
// program (yield::endProgram; the program's main loop runs under a
// yield::MainLoop from before the signals are armed).
void fa_App_Arret_signal(int p_Signal);
// After the main loop has returned (nothing of the program runs any more):
// when the main window is still open (a signal ended the loop), its
// documents are closed without a question and without saving over their
// files (each one modified kept as a recovery copy, named in the log with its
// copy or the reason it could not be written) and the main window closes as
// at shut-down;
// then the carriers go, and whatever waits for its deletion is deleted.
void fa_App_Terminer(frmMain* p_Main);
