/*
 * Loads a package at most once, on first demand, and keeps either the loaded file or the reader's
 * error text for every later call.
 */
#include "kelo/catalogue/PackageForParsing.h"

#include <QDebug>

#include <exception>

namespace kelo {

PackageForParsing::PackageForParsing(const QString& path) : path_(path) {}

vesk::zpkv3::ZpkFile* PackageForParsing::package() {
    load();
    // failureLogged_ limits the log to the first package() call after a failed load; loadFailure
    // never sets it.
    if (!package_ && !failureLogged_) {
        failureLogged_ = true;
        qDebug() << "Failed to load ZPK for parsing:" << failure_->toUtf8().constData();
    }
    return package_.get();
}

std::optional<QString> PackageForParsing::loadFailure() {
    load();
    return failure_;
}

void PackageForParsing::load() {
    if (loadTried_) return;
    // Set before trying, so a load that throws is never retried.
    loadTried_ = true;
    try {
        auto loaded = std::make_unique<vesk::zpkv3::ZpkFile>();
        loaded->load(path_);
        // package_ is assigned only after load returns, so a file that failed part-way is never
        // handed out.
        package_ = std::move(loaded);
    } catch (const std::exception& error) {
        failure_ = QString::fromUtf8(error.what());
    }
}

}  // namespace kelo
