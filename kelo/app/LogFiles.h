#pragma once

#include <QByteArray>
#include <QDir>
#include <QSettings>
#include <QString>
#include <QtGlobal>

namespace kelo {

// The run's log: one of five rotating files "<data folder>/log_<slot>", a copy
// of the previous run's log as "last_crash.log" when that run did not end
// cleanly, and a message handler that writes every message but debug ones as
// one Latin-1 line to the log file and to standard output:
//
//   "   Loc: [" file ":" line "] " letter " - " text "\n"
//
// with letter W (warning), C (critical), F (fatal), I (info), nothing else.
// The program's own messages carry no source location (file empty, line 0);
// the package reader passes its own file and line.

constexpr int logSlotCount = 5;

// The log path of slot in dataDirectory.
QString logFilePath(const QDir& dataDirectory, int slot);

// Copies the previous run's log when "clean_shutdown" reads false, picks the
// next slot, records it with its path in settings, opens standard output and
// the log file, then installs messageHandler. Returns the log file's path.
QString setUpLogFiles(QSettings& settings, const QDir& dataDirectory);

// The slot after the stored one; anything outside 0..4 (5 when absent on a
// first start, or a hand-edited value) starts again at 0.
int nextLogSlot(int storedSlot);

// The bytes messageHandler writes for one message; empty for a debug message.
QByteArray formatLogLine(QtMsgType type, const QMessageLogContext& context, const QString& text);

// The handler installed by setUpLogFiles. Safe to call from any thread.
void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text);

}  // namespace kelo
