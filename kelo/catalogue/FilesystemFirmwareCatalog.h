#pragma once

#include <QDir>

#include <memory>

#include "kelo/catalogue/FirmwareCatalog.h"

namespace kelo {

// The firmware catalogue kept in one folder: a copy of every package ever
// added, named by the MD5 of its bytes (see PackageCopyName.h), and the
// manifest "firmware_file_catalog.json" that lists the image sets those
// packages hold. Entry formats and detector kinds are left to the catalogue
// managers of GlobalRegistry<ICatalogManager>; the catalogue only keeps the
// files and the manifest.
//
// The manifest held in memory is the truth while the program runs. It is read
// once, at construction, and written after every successful add and once
// more at destruction, always atomically, unless the file holds it already.
// A copy is compared with its package once per run; a package path added
// again in the same run, unchanged in size and modification time, keeps the
// copy name found for it before. Entries whose package copy is
// missing are dropped when it is read. A manifest file that cannot be read
// or holds no JSON object is moved aside to "firmware_file_catalog.json.bak"
// (or ".1.bak", ".2.bak", … when that name is taken) before the first save
// replaces it, so no catalogue is ever silently thrown away.
//
// Not a Qt object and not copyable; used on the GUI thread only.
class FilesystemFirmwareCatalog : public FirmwareCatalog {
public:
    explicit FilesystemFirmwareCatalog(const QDir& catalogDir);
    ~FilesystemFirmwareCatalog() override;
    FilesystemFirmwareCatalog(const FilesystemFirmwareCatalog&) = delete;
    FilesystemFirmwareCatalog& operator=(const FilesystemFirmwareCatalog&) = delete;

    // Copies the package into the folder (unless an intact copy is there
    // already), lets every catalogue manager record file and saves the
    // manifest. True when all of it succeeded. Anything but a regular file is
    // refused without being opened.
    bool addOrUpdateFirmware(const IFirmwareCatalogFile& file) override;
    // The result of the first catalogue manager that finds anything.
    std::vector<std::unique_ptr<const IFirmwareCatalogFile>> findFirmware(
        const ISystemIdentity& identity) const override;

    // Writes the manifest; false when the file on disk was left as it was.
    bool saveManifest() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

}  // namespace kelo
