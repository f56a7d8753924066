#pragma once

#include <QTemporaryFile>

#include <memory>

#include "kelo/catalogue/ISystemUpdate.h"
#include "kelo/catalogue/TalvikComponentUpdate.h"

namespace kelo {

// The images for a detector with a control pod and a Talvik sub-system: the
// control-pod image and the two Talvik images, each in its own temporary file.
class HcuAndTalvikSystemUpdate final : public ISystemUpdate {
public:
    // Creates the three empty files: CPUAPP, CPUNET, then the control pod.
    HcuAndTalvikSystemUpdate(const Version& controlPodVersion, const Version& talvikVersion);

    // {8: control-pod version, 10: Talvik version}
    ComponentVersionMap componentVersions() const override { return componentVersions_; }

    const TalvikComponentUpdate& talvikUpdate() const { return talvikUpdate_; }
    const QTemporaryFile& controlPodImage() const { return *controlPodImage_; }

private:
    // Destroyed in reverse order: the map, the control-pod file, then the
    // CPUNET and CPUAPP files.
    TalvikComponentUpdate talvikUpdate_;
    std::unique_ptr<QTemporaryFile> controlPodImage_;
    ComponentVersionMap componentVersions_;
};

}  // namespace kelo
