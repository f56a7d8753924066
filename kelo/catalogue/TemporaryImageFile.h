#pragma once

#include <QString>
#include <QTemporaryFile>

#include <memory>

namespace kelo {

// The name endings of the extracted image files.
namespace ImageFileSuffix {
inline constexpr char ControlPod[] = "cp.hcu";
inline constexpr char CpuApp[] = "cpuapp.upd";
inline constexpr char CpuNet[] = "cpunet.upd";
}  // namespace ImageFileSuffix

// Creates an empty, closed temporary file in Qt's temporary folder whose name
// is six random characters followed directly by the suffix (for example
// "a1B2c3cp.hcu"). The file is removed when the object is destroyed. When the
// folder is missing or not writable the object has no file name, and whoever
// later opens that name for writing fails and reports it.
std::unique_ptr<QTemporaryFile> createTemporaryImageFile(const QString& suffix);

}  // namespace kelo
