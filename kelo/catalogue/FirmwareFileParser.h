#pragma once

#include <QString>

#include <memory>
#include <vector>

#include "kelo/catalogue/IFirmwareCatalogFile.h"
#include "kelo/catalogue/PackageForParsing.h"

namespace kelo {

// Turns one package file into the catalogue files it holds for the parser's
// detector type. Start-up, the drop handler and the state machine offer every
// file they find to every registered parser through addFirmwareFile, which
// loads the package once for all of them and catches what a parser throws,
// keeping it as that file's reason. A parser still does not throw: an
// unreadable or damaged file is logged and gives an empty list (or the sets
// that could still be read).
class FirmwareFileParser {
public:
    virtual ~FirmwareFileParser() = default;

    // The one entry point a parser writes: the image sets of a package its
    // caller may offer to several parsers, so that it is read and validated
    // once for all of them. Never holds empty pointers.
    virtual std::vector<std::unique_ptr<IFirmwareCatalogFile>> parsePackage(PackageForParsing& package) const = 0;

    // The same for a file offered to this parser alone.
    std::vector<std::unique_ptr<IFirmwareCatalogFile>> parse(const QString& path) const {
        PackageForParsing package(path);
        return parsePackage(package);
    }

protected:
    FirmwareFileParser() = default;
    FirmwareFileParser(const FirmwareFileParser&) = default;
    FirmwareFileParser& operator=(const FirmwareFileParser&) = default;
};

}  // namespace kelo
