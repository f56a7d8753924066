#pragma once

#include <QTemporaryFile>

#include <memory>

#include "kelo/core/Version.h"

namespace kelo {

// The two images of the Talvik sub-system (application core and network
// core) in temporary files of their own, and the version they carry. It is
// owned by a system update and handed to the Talvik updater by reference.
class TalvikComponentUpdate {
public:
    // Creates the CPUAPP file, then the CPUNET file, both empty.
    explicit TalvikComponentUpdate(const Version& version);
    TalvikComponentUpdate(const TalvikComponentUpdate&) = delete;
    TalvikComponentUpdate& operator=(const TalvikComponentUpdate&) = delete;

    const QTemporaryFile& cpuAppImage() const { return *cpuAppImage_; }
    const QTemporaryFile& cpuNetImage() const { return *cpuNetImage_; }
    const Version& version() const { return version_; }

private:
    // Declared in this order so that the CPUNET file is removed before the
    // CPUAPP file.
    std::unique_ptr<QTemporaryFile> cpuAppImage_;
    std::unique_ptr<QTemporaryFile> cpuNetImage_;
    Version version_;
};

}  // namespace kelo
