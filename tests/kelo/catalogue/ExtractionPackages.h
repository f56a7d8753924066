#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fixtures/TestKeys.h"
#include "fixtures/ZpkBlockCipher.h"
#include "fixtures/ZpkMetadataHeaders.h"
#include "fixtures/ZpkPackageWriter.h"
#include "kelo/catalogue/HcuExtractionSettings.h"
#include "vesk/zpkv3/BlockKinds.h"

namespace kelo::test {

// Packages of enciphered image blocks for the extraction tests, and the
// settings that open them with the test key set.

inline const std::string controlPodModel1(vesk::zpkv3::blockkind::ostrel2ControlPodModel1);
inline const std::string controlPodModel2(vesk::zpkv3::blockkind::ostrel2ControlPodModel2);
inline const std::string cpuApp(vesk::zpkv3::blockkind::ostrel2TalvikCpuApp);
inline const std::string cpuNet(vesk::zpkv3::blockkind::ostrel2TalvikCpuNet);

inline vesk::zpkv3::BlockKey testKeyOf(const std::string& kind) {
    return TestKeys::blockKey(vesk::BlockKeySet::FIRST, kind);
}

inline HcuExtractionSettings settingsOf(const std::string& kind) {
    return {vesk::zpkv3::BlockId::fromText(std::string_view(kind)), testKeyOf(kind)};
}

// An image whose bytes differ within every 256-byte run and between runs, so
// that a lost, repeated or reordered piece shows.
inline Bytes imageOf(std::size_t length, std::uint8_t seed) {
    Bytes bytes(length);
    for (std::size_t index = 0; index < length; ++index) {
        bytes[index] = std::uint8_t(index * 7 + (index >> 8) * 3 + seed);
    }
    return bytes;
}

// The metadata header of the kind, with its defaults.
inline Bytes headerOf(const std::string& kind) {
    if (kind == cpuApp) return TalvikCpuAppHeaderBuilder{}.bytes();
    if (kind == cpuNet) return TalvikCpuNetHeaderBuilder{}.bytes();
    return ControlPodHeaderBuilder{}.bytes();
}

// A block of the kind holding its metadata header and the image, enciphered
// with the test keys of `keyKind` (the kind itself unless given).
inline ZpkTestBlock imageBlock(const std::string& kind, const Bytes& image, const std::string& keyKind = {}) {
    ZpkTestBlock block = ZpkPackageWriter::encipheredBlock(keyKind.empty() ? kind : keyKind,
                                                           plainBlockData(headerOf(kind), image));
    block.blockId = kind;
    return block;
}

inline QByteArray contentsOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    return file.readAll();
}

inline QByteArray bytesOf(const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
}

// A folder of the test's own that holds the packages it writes.
class PackageFolder {
public:
    // Writes a package of the blocks under a new name and returns its path.
    QString write(const std::vector<ZpkTestBlock>& blocks) {
        ZpkTestPackage package;
        package.blocks = blocks;
        const QString path = folder_.filePath(QStringLiteral("package%1.zpk").arg(++count_));
        ZpkPackageWriter::writeFile(package, path);
        return path;
    }
    QString filePath(const QString& name) const { return folder_.filePath(name); }

private:
    QTemporaryDir folder_;
    int count_ = 0;
};

// Points Qt's temporary folder at a folder of the test's own while it lives,
// so that the image files an extraction creates, and whether they are gone
// again, can be seen.
class ScopedTemporaryFolder {
public:
    ScopedTemporaryFolder() : previous_(qgetenv("TMPDIR")), hadPrevious_(qEnvironmentVariableIsSet("TMPDIR")) {
        qputenv("TMPDIR", folder_.path().toLocal8Bit());
    }
    ~ScopedTemporaryFolder() {
        if (hadPrevious_) {
            qputenv("TMPDIR", previous_);
        } else {
            qunsetenv("TMPDIR");
        }
    }
    ScopedTemporaryFolder(const ScopedTemporaryFolder&) = delete;
    ScopedTemporaryFolder& operator=(const ScopedTemporaryFolder&) = delete;

    QStringList files() const { return QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden); }

private:
    QTemporaryDir folder_;
    QByteArray previous_;
    bool hadPrevious_;
};

}  // namespace kelo::test
