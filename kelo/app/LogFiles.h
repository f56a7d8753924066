#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QtGlobal>

namespace kelo {

class SettingsFile;

// The run's log: one of five rotating files "<data folder>/log_<slot>", a copy
// of the previous run's log as "last_crash.log" when that run did not end
// cleanly, and a message handler that writes every message but debug ones as
// one Latin-1 line to the log file and to standard output:
//
//   "   Loc: [" file ":" line "] " letter " - " text "\n"
//
// with letter W (warning), C (critical), F (fatal), I (info), nothing else.
// Control characters in the text are written as escapes ("\n", "\r",
// "\xHH"), so that no message can start what reads as a line of its own.
// The program's own messages carry no source location (file empty, line 0);
// the package reader passes its own file and line.

// The log path of slot in dataDirectory.
QString logFilePath(const QDir& dataDirectory, int slot);

// Lets a write past the process's file-size limit (as "ulimit -f" sets it)
// fail with its reason ("File too large") like any other failed write,
// instead of ending the process with SIGXFSZ, whose default action a shell
// leaves in place; and a write to a standard output whose reader has gone (a
// pipe into a pager or tee that was ended, as Ctrl+C in a terminal ends the
// whole pipeline) fail with "Broken pipe" instead of ending the process with
// SIGPIPE, in the middle of an installation that a stop request waits for.
// Process-wide. qMain calls it first, before anything writes a file, and
// setUpLogFiles first again, for a caller of its own.
void ignoreOutputFailureSignals();

// Copies the previous run's log when "clean_shutdown" reads false, picks the
// next slot, records it with its path in settings (saving is the caller's),
// opens standard output and the log file, then installs messageHandler.
// A slot that is not a regular file or cannot be opened leaves the run
// without a log file: one warning says why, and the lines go on to standard
// output. What kept the settings file from being used is said next. Returns
// the log file's path.
QString setUpLogFiles(SettingsFile& settings, const QDir& dataDirectory);

// The slot after the stored one; anything outside 0..4 (5 when absent on a
// first start, or a hand-edited value) starts again at 0.
int nextLogSlot(int storedSlot);

// The bytes messageHandler writes for one message; empty for a debug message.
QByteArray formatLogLine(QtMsgType type, const QMessageLogContext& context, const QString& text);

// The handler installed by setUpLogFiles. Safe to call from any thread.
// When a write to the log file fails (a full disk, a file-size limit, an I/O
// error), the file is closed and one warning on standard output names it and
// the system's reason; the lines go on to standard output.
void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text);

}  // namespace kelo
