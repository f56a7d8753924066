/*
 * Adapts a QFile to FileSource, turning Qt's false or negative results into std::runtime_error;
 * the caller must call open() before any read.
 */
#include "vesk/zpkv3/QFileSource.h"

#include <QFileInfo>

#include <stdexcept>

namespace vesk::zpkv3 {

QFileSource::QFileSource(const QString& path) : file_(path) {}

bool QFileSource::exists() const { return file_.exists(); }

bool QFileSource::isRegularFile() const { return QFileInfo(file_).isFile(); }

bool QFileSource::open() { return file_.open(QIODevice::ReadOnly); }

std::int64_t QFileSource::size() { return file_.size(); }

void QFileSource::skip(std::int64_t count) {
    // The relative skip becomes an absolute seek from pos(); a target below zero throws before
    // QFile is asked.
    const std::int64_t target = file_.pos() + count;
    if (target < 0 || !file_.seek(target)) throw std::runtime_error("Failed to seek forward");
}

void QFileSource::seek(std::int64_t position) {
    // QFile::seek goes to the system even when the position does not change,
    // and block reads seek before every piece they read.
    if (position >= 0 && position == file_.pos()) return;
    if (position < 0 || !file_.seek(position)) {
        throw std::runtime_error("Failed to seek to exact position");
    }
}

std::int64_t QFileSource::tell() { return file_.pos(); }

std::uint32_t QFileSource::read(std::uint8_t* buffer, std::uint32_t length) {
    const qint64 count = file_.read(reinterpret_cast<char*>(buffer), length);
    // QFile::read returns -1 on error and 0 at the end, so only a negative count throws; a short
    // positive count passes through.
    if (count < 0) throw std::runtime_error("Failed to read");
    return std::uint32_t(count);
}

}  // namespace vesk::zpkv3
