#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace kelo {

class FirmwareCatalog;

// Offers package files to every registered firmware-file parser and adds
// what they find to the catalogue. Each file is handled on its own: one
// damaged or hostile file adds nothing and never stops the others.

// What one file gave the catalogue, for callers that say more than the count.
struct FirmwareFileAddition {
    int found = 0;    // image sets the parsers found
    int added = 0;    // of those, the ones the catalogue took in
    QString failure;  // what the last parser that failed on the file said; empty when none failed
};

// Parses path with every registered parser and adds each image set found.
// A file that gives none is logged with the reason: the system's, the
// package reader's, or that the package holds nothing for this family.
// Returns the number of image sets the catalogue took in.
int addFirmwareFile(const QString& path, FirmwareCatalog& catalog);
// The same, and tells in addition what was found and why a parser failed.
int addFirmwareFile(const QString& path, FirmwareCatalog& catalog, FirmwareFileAddition& addition);

// addFirmwareFile for every regular file below folder (recursive, symbolic
// links to folders not followed). Every other entry but a folder, every link
// to a folder, every name that is not valid UTF-8 and every folder that
// cannot be listed is logged with the reason it is passed over. A missing
// folder gives nothing.
void searchDirectoryForFirmware(const QString& folder, FirmwareCatalog& catalog);

// Packages stored inside the executable under numeric identifiers 666, 667, …
// On this platform they are Qt resources ":/rcdata/<identifier>" compiled
// into the program; the build embeds none unless asked to.
class EmbeddedPackageSource {
public:
    virtual ~EmbeddedPackageSource() = default;

    enum class Lookup { FOUND, NOT_FOUND, LOAD_FAILED };
    // The bytes of the package with that identifier.
    virtual Lookup load(quint16 identifier, QByteArray& bytes) const = 0;

protected:
    EmbeddedPackageSource() = default;
};

class ResourceEmbeddedPackageSource : public EmbeddedPackageSource {
public:
    Lookup load(quint16 identifier, QByteArray& bytes) const override;
};

// Copies each embedded package, from identifier 666 up to the first missing
// one, to a temporary file, offers it with addFirmwareFile and removes it.
// Any failure ends the loop.
void addEmbeddedFirmware(FirmwareCatalog& catalog,
                         const EmbeddedPackageSource& source = ResourceEmbeddedPackageSource());

}  // namespace kelo
