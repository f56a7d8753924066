#pragma once

#include <QString>

#include <memory>
#include <vector>

#include "kelo/catalogue/IFirmwareCatalogFile.h"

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

protected:
    FirmwareFileParser() = default;
    FirmwareFileParser(const FirmwareFileParser&) = default;
    FirmwareFileParser& operator=(const FirmwareFileParser&) = default;
};

}  // namespace kelo
