#pragma once

#include <QDir>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "kelo/catalogue/IFirmwareCatalogFile.h"
#include "kelo/services/ISystemIdentity.h"

namespace kelo {

// Knows the shape of one family's entries in the catalogue manifest: turns a
// catalogue file into a manifest entry, and manifest entries back into
// catalogue files for a connected detector. The catalogue itself only calls
// updateCatalog and findFirmware; the other operations are the steps those
// two take, virtual so that a family can change one step alone.
class ICatalogManager {
public:
    virtual ~ICatalogManager() = default;

    // Records file, whose package copy is named md5, in manifest. Files of a
    // kind this manager does not handle leave the manifest unchanged. Throws
    // std::runtime_error when the file cannot be recorded.
    virtual void updateCatalog(QJsonObject& manifest, const IFirmwareCatalogFile& file,
                               const QString& md5) = 0;
    // The catalogue files of manifest that suit identity, in manifest order,
    // each naming its package copy in catalogDir.
    virtual std::vector<std::unique_ptr<const IFirmwareCatalogFile>> findFirmware(
        const ISystemIdentity& identity, const QDir& catalogDir, const QJsonObject& manifest) const = 0;
    // The manifest entry of file; empty for a kind this manager does not handle.
    virtual QJsonObject toJson(const IFirmwareCatalogFile& file, const QString& md5) const = 0;
    // Whether file can be recorded.
    virtual bool isValid(const IFirmwareCatalogFile& file) const = 0;
    // Appends the catalogue file of one manifest entry to out; false when
    // nothing more should be collected.
    virtual bool makeCatalogFile(std::vector<std::unique_ptr<const IFirmwareCatalogFile>>& out,
                                 const ISystemIdentity& identity, const QDir& catalogDir,
                                 const QJsonObject& entry, std::uint8_t controlPodHardwareVersion,
                                 std::uint8_t talvikHardwareVersion) const = 0;
    // The manifest member under which file's entries are kept.
    virtual const char* catalogKey(const IFirmwareCatalogFile& file) const = 0;

protected:
    ICatalogManager() = default;
    ICatalogManager(const ICatalogManager&) = default;
    ICatalogManager& operator=(const ICatalogManager&) = default;
};

}  // namespace kelo
