#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "vesk/zpkv3/ZpkFile.h"

namespace kelo {

// One package file as the parsers read it: loaded (every header and CRC
// checked) when a listing first asks for it, then shared by every listing of
// every parser the file is offered to, so that the file is read and validated
// once however many parsers look at it. A listing that has no generator for
// its block kind never asks, so a file that no parser can read any block of is
// not opened by the parsers.
class PackageForParsing {
public:
    explicit PackageForParsing(const QString& path);
    PackageForParsing(const PackageForParsing&) = delete;
    PackageForParsing& operator=(const PackageForParsing&) = delete;

    const QString& path() const { return path_; }

    // The loaded package, or null after a failed load, which is logged once
    // with the debug line "Failed to load ZPK for parsing:" and the reason.
    vesk::zpkv3::ZpkFile* package();

    // The package reader's reason the file cannot be loaded; none when it
    // can. Loads the file, without the log line, when no listing has asked yet.
    std::optional<QString> loadFailure();

private:
    void load();

    const QString path_;
    bool loadTried_ = false;
    bool failureLogged_ = false;
    std::optional<QString> failure_;
    std::unique_ptr<vesk::zpkv3::ZpkFile> package_;
};

}  // namespace kelo
