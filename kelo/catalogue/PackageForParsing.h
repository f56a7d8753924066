#pragma once

#include <QString>

#include <memory>

#include "vesk/zpkv3/ZpkFile.h"

namespace kelo {

// The package one parse reads, loaded (every header and CRC checked) when a
// listing first asks for it and then shared by the listings of that parse, so
// that a parser made of several listings validates the package once. A
// listing that has no generator for its block kind never asks, so a parse
// that cannot read any block does not open the file.
class PackageForParsing {
public:
    explicit PackageForParsing(const QString& path);
    PackageForParsing(const PackageForParsing&) = delete;
    PackageForParsing& operator=(const PackageForParsing&) = delete;

    const QString& path() const { return path_; }

    // The loaded package, or null after a failed load, which is logged once
    // with the debug line "Failed to load ZPK for parsing:" and the reason.
    vesk::zpkv3::ZpkFile* package();

private:
    const QString path_;
    bool loadTried_ = false;
    std::unique_ptr<vesk::zpkv3::ZpkFile> package_;
};

}  // namespace kelo
