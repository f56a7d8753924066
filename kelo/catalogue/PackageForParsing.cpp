#include "kelo/catalogue/PackageForParsing.h"

#include <QDebug>

#include <exception>

namespace kelo {

PackageForParsing::PackageForParsing(const QString& path) : path_(path) {}

vesk::zpkv3::ZpkFile* PackageForParsing::package() {
    if (loadTried_) return package_.get();
    loadTried_ = true;
    try {
        auto loaded = std::make_unique<vesk::zpkv3::ZpkFile>();
        loaded->load(path_);
        package_ = std::move(loaded);
    } catch (const std::exception& error) {
        qDebug() << "Failed to load ZPK for parsing:" << error.what();
    }
    return package_.get();
}

}  // namespace kelo
