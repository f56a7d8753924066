#pragma once

#include <QString>
#include <QTemporaryFile>

#include <cstdint>
#include <map>
#include <memory>

#include "kelo/catalogue/ISystemUpdate.h"

namespace kelo {

// The update of an older detector with a single control-pod processor: one
// firmware file that is put into the control pod unchanged, and the candidate
// versions under keys 0 and 1 (exactly one of them must be non-zero for an
// update to start).
//
// The tag, the note and the auxiliary image files travel with the update but
// nothing reads them; the auxiliary files are removed with the update.
class LegacySystemUpdate final : public ISystemUpdate {
public:
    using AuxiliaryImages = std::map<std::uint32_t, std::unique_ptr<QTemporaryFile>>;

    LegacySystemUpdate(const QString& firmwarePath, int tag, const ComponentVersionMap& componentVersions,
                       const QString& note, AuxiliaryImages auxiliaryImages = {});

    ComponentVersionMap componentVersions() const override { return componentVersions_; }

    const QString& firmwarePath() const { return firmwarePath_; }
    int tag() const { return tag_; }
    const QString& note() const { return note_; }
    const AuxiliaryImages& auxiliaryImages() const { return auxiliaryImages_; }

private:
    QString firmwarePath_;
    int tag_;
    ComponentVersionMap componentVersions_;
    QString note_;
    AuxiliaryImages auxiliaryImages_;
};

}  // namespace kelo
