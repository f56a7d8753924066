#pragma once

#include <QString>

#include <memory>
#include <vector>

#include "kelo/catalogue/IFirmwareCatalogFile.h"
#include "kelo/catalogue/PackageForParsing.h"

namespace kelo {

// Turns one package file into the catalogue files it holds for the parser's
// detector type. Start-up, the drop handler and the state machine offer every
// file they find to every registered parser and catch nothing, so a parser
// never throws: an unreadable or damaged file is logged and gives an empty
// list (or the sets that could still be read).
class FirmwareFileParser {
public:
    virtual ~FirmwareFileParser() = default;

    // Never holds empty pointers.
    virtual std::vector<std::unique_ptr<IFirmwareCatalogFile>> parse(const QString& path) const = 0;

    // The same over a package its caller offers to several parsers, so that
    // it is read and validated once for all of them; by default the parser
    // reads the file on its own.
    virtual std::vector<std::unique_ptr<IFirmwareCatalogFile>> parsePackage(PackageForParsing& package) const {
        return parse(package.path());
    }

protected:
    FirmwareFileParser() = default;
    FirmwareFileParser(const FirmwareFileParser&) = default;
    FirmwareFileParser& operator=(const FirmwareFileParser&) = default;
};

}  // namespace kelo
