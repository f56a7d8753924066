#pragma once

#include <QFile>
#include <QString>

#include "vesk/zpkv3/FileSource.h"

namespace vesk::zpkv3 {

// A package on disk, read through a QFile. Constructing it does not open the
// file: the loader checks exists() and isRegularFile(), then open().
class QFileSource : public FileSource {
public:
    explicit QFileSource(const QString& path);

    bool exists() const;
    // A regular file or a link to one: not a folder, FIFO, device or socket.
    bool isRegularFile() const;
    // Opens the file read-only.
    bool open();

    std::int64_t size() override;
    void skip(std::int64_t count) override;
    void seek(std::int64_t position) override;
    std::int64_t tell() override;
    std::uint32_t read(std::uint8_t* buffer, std::uint32_t length) override;

private:
    QFile file_;
};

}  // namespace vesk::zpkv3
