#pragma once

#include <QString>
#include <QVector>

#include "kelo/core/ModuleIdentityRecord.h"

namespace kelo {

// The detector record file remembers, per serial number, the record name of a
// part's detector type ("korvex700", "korvex900", "speculativeKorvex700",
// "speculativeKorvex900", "korvex_bluetooth") and its user verification code.
// A control pod met in its bootloader does not report its model; its
// identifier looks the model up here.
//
// None of these functions reports failure to its caller: what went wrong is
// logged and the call returns. A writer never leaves the file cut short (the
// new contents replace the old in one step), never overwrites a file it could
// not read, and moves a file it cannot understand aside (path.bak, path.1.bak,
// ...) before replacing it. Anything but a regular file (a FIFO, a device, a
// socket) is refused with a log line and never opened.

// The record name of the first record whose serial number equals serialNumber
// (exact, case-sensitive); empty when there is none or the file cannot be read.
QString readDetectorRecord(const QString& path, const QString& serialNumber);

// Updates the first record of serialNumber, or appends one, and writes the whole file again.
void writeDetectorRecord(const QString& path, const QString& serialNumber,
                         const QString& userVerificationCode, const QString& detectorTypeName);

// Inserts or replaces one record in module-list form; a record with a serial
// number of its own is never replaced. An empty list leaves the file untouched.
void writeDetectorModulesRecord(const QString& path, const QString& detectorTypeName,
                                const QVector<ModuleIdentityRecord>& modules);

}  // namespace kelo
