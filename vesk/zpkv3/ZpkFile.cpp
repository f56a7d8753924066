#include "vesk/zpkv3/ZpkFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

#include "vesk/AtomicFileWriter.h"
#include "vesk/zpkv3/BlockHeader.h"
#include "vesk/zpkv3/PackageContents.h"
#include "vesk/zpkv3/QFileSource.h"
#include "vesk/zpkv3/StdIfstreamSource.h"
#include "vesk/zpkv3/ZpkCrc32.h"

namespace vesk::zpkv3 {
namespace {

// Offsets and lengths are 32-bit fields, and the reader handles files below
// 2 GiB only.
constexpr std::uint64_t MAXIMUM_FILE_LENGTH = 0x7FFFFFFFu;
constexpr std::uint64_t MAXIMUM_32_BIT = 0xFFFFFFFFu;
constexpr std::uint32_t VERIFY_CHUNK = 32768;
constexpr std::uint32_t WRITE_CHUNK = 4096;

const char* const TOO_LARGE = "ZPK file too large for this implementation to handle";
const char* const NOT_REGULAR = "File is not a regular file";

void checkMainHeader(const MainHeader& header) {
    if (header.magic() != MainHeader::MAGIC) throw std::runtime_error("Main Header Magic Number Invalid");
    if (header.version() != MainHeader::VERSION) {
        throw std::runtime_error("Invalid Main Header ZPK Version number.");
    }
    if (!header.reservedIsZero()) throw std::runtime_error("Non-zero data in Main Header reserved space.");
    if (header.computeCrc() != header.crc()) throw std::runtime_error("Main Header CRC Invalid");
    if (header.dataLength() > MAXIMUM_FILE_LENGTH) throw std::out_of_range(TOO_LARGE);
}

// Reads the block's data through the block read path in verification-sized
// chunks until a read gives nothing, counting the bytes and computing their
// CRC in the same pass; a size other than the header's fails first, then a
// CRC other than the header's. A second pass for the CRC alone would read
// the same bytes again: a block read never reaches past the block.
void verifyBlock(ZpkBlock& block, std::vector<std::uint8_t>& buffer) {
    const BlockHeader& header = block.header();
    if (header.computeHeaderCrc() != header.headerCrc()) {
        throw std::runtime_error("Block header CRC invalid.");
    }
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    while (const std::uint32_t count = block.read(std::uint32_t(size), buffer.data(), VERIFY_CHUNK)) {
        crc = zpkCrc32(buffer.data(), count, crc);
        size += count;
    }
    if (size != header.dataLength()) throw std::runtime_error("Block data size invalid.");
    if (crc != header.dataCrc()) throw std::runtime_error("Block data CRC invalid.");
}

}  // namespace

ZpkFile::ZpkFile() : contents_(std::make_shared<PackageContents>()) {}

ZpkFile::~ZpkFile() = default;

void ZpkFile::load(std::unique_ptr<FileSource> storage) {
    if (!storage) throw std::logic_error("null storage supplied for ZPKv3 loading");
    // Fresh contents: the earlier storage is closed and blocks handed out
    // before lose their access to it.
    contents_ = std::make_shared<PackageContents>(std::move(storage));
    PackageContents& contents = *contents_;
    FileSource& source = *contents.storage;

    const std::int64_t size = source.size();
    if (size < std::int64_t(MainHeader::SIZE)) {
        throw std::runtime_error("File not large enough to hold main header");
    }
    if (std::uint64_t(size) > MAXIMUM_FILE_LENGTH) throw std::out_of_range(TOO_LARGE);

    source.seek(0);
    if (source.read(contents.mainHeader.data(), MainHeader::SIZE) != MainHeader::SIZE) {
        throw std::runtime_error("Failed to read enough data for the main header");
    }
    checkMainHeader(contents.mainHeader);
    if (size != std::int64_t(contents.mainHeader.dataLength())) {
        throw std::runtime_error("File length != Main Header data length.");
    }
    if (source.tell() != std::int64_t(MainHeader::SIZE)) {
        throw std::runtime_error("Failed to read in main header.");
    }

    // Block scan: only while the rest of the file can hold a block header.
    // The arithmetic is 64-bit, so neither an offset plus a length nor the
    // end position plus a header can wrap.
    if (size >= std::int64_t(MainHeader::SIZE + BlockHeader::SIZE)) {
        std::int64_t end = 0;
        do {
            BlockHeader header;
            if (source.read(header.data(), BlockHeader::SIZE) != BlockHeader::SIZE) {
                throw std::runtime_error("Failed to read enough data for a block header");
            }
            if (header.magic() != BlockHeader::MAGIC) throw std::runtime_error("Block Header Magic Invalid");
            const std::int64_t dataOffset = source.tell();
            const std::uint64_t dataEnd = std::uint64_t(dataOffset) + header.dataLength();
            // The two limits: the end must stay below 2 GiB, and an end that
            // would not even fit the 32-bit fields is reported as such.
            if (dataEnd > MAXIMUM_FILE_LENGTH && dataEnd <= MAXIMUM_32_BIT) {
                throw std::out_of_range("ZPK file block contents too large for this implementation to handle");
            }
            if (dataEnd > MAXIMUM_32_BIT) {
                throw std::out_of_range("Reported block length exceeds ZPK 32-bit limit");
            }
            source.skip(header.dataLength());
            end = source.tell();
            contents.entries.push_back({ZpkBlock::create(header, contents_), std::uint32_t(dataOffset),
                                        std::uint32_t(end - dataOffset)});
        } while (end + std::int64_t(BlockHeader::SIZE) <= size);
    }

    if (contents.mainHeader.blockCount() != contents.entries.size()) {
        throw std::runtime_error("Block count mis-match");
    }
    if (contents.mainHeader.dataLength() != contents.expectedDataLength()) {
        throw std::runtime_error("Data size mis-match");
    }

    std::vector<std::uint8_t> buffer(VERIFY_CHUNK);
    for (const auto& entry : contents.entries) verifyBlock(*entry.block, buffer);
}

void ZpkFile::load(const QString& path) {
    auto storage = std::make_unique<QFileSource>(path);
    if (!storage->exists()) throw std::runtime_error("File does not exist");
    // Opening a FIFO would block until something writes to it.
    if (!storage->isRegularFile()) throw std::runtime_error(NOT_REGULAR);
    if (!storage->open()) throw std::runtime_error("File could not be opened");
    load(std::unique_ptr<FileSource>(std::move(storage)));
}

bool ZpkFile::load(const std::string& path) {
    // The stream opens the file as it is made, so the check comes first.
    const QFileInfo info(QFile::decodeName(path.c_str()));
    if (info.exists() && !info.isFile()) throw std::runtime_error(NOT_REGULAR);
    auto storage = std::make_unique<StdIfstreamSource>(path);
    if (!storage->isOpen()) throw std::runtime_error("Could not open file");
    load(std::unique_ptr<FileSource>(std::move(storage)));
    return true;
}

const MainHeader& ZpkFile::mainHeader() const { return contents_->mainHeader; }

std::uint32_t ZpkFile::blockCount() const { return contents_->blockCount(); }

std::shared_ptr<ZpkBlock> ZpkFile::block(std::uint32_t index) const { return contents_->block(index); }

std::uint32_t ZpkFile::indexOf(const ZpkBlock* block) const { return contents_->indexOf(block); }

std::uint32_t ZpkFile::readBlockData(std::uint32_t index, std::uint32_t offset, std::uint8_t* buffer,
                                     std::uint32_t length) {
    return contents_->readBlockData(index, offset, buffer, length);
}

std::uint64_t ZpkFile::expectedDataLength() const { return contents_->expectedDataLength(); }

bool ZpkFile::save(const std::string& path) {
    // The writer puts the bytes in a temporary file beside the target and
    // renames it over the target only once every write, seek and the final
    // flush succeeded. The package this file was loaded from is therefore
    // never truncated, and a failed save (a full disk) leaves the target
    // byte for byte as it was.
    AtomicFileWriter output(QFile::decodeName(path.c_str()));
    if (!output.open()) return false;
    const auto write = [&output](const std::uint8_t* bytes, std::size_t length) {
        return output.write(reinterpret_cast<const char*>(bytes), qint64(length));
    };
    const auto checkLength = [](qint64 position) {
        if (std::uint64_t(position) > MAXIMUM_32_BIT) throw std::range_error("File exceeds 32 bit length limit.");
    };

    const std::array<std::uint8_t, MainHeader::SIZE> zeros{};
    if (!write(zeros.data(), MainHeader::SIZE)) return false;
    std::uint64_t total = MainHeader::SIZE;

    std::vector<std::uint8_t> buffer(WRITE_CHUNK);
    for (const auto& entry : contents_->entries) {
        ZpkBlock& block = *entry.block;
        const qint64 headerPosition = output.pos();
        checkLength(headerPosition);
        if (!write(zeros.data(), BlockHeader::SIZE)) return false;
        const qint64 dataPosition = output.pos();

        block.beginWrite();
        const std::uint32_t hint = block.readSizeHint();
        const std::uint32_t chunk = hint != 0 && hint < WRITE_CHUNK ? hint : WRITE_CHUNK;
        while (const std::uint32_t count = block.readForWrite(buffer.data(), chunk)) {
            if (!write(buffer.data(), count)) return false;
            total += count;
        }
        block.endWrite();

        const qint64 endPosition = output.pos();
        checkLength(endPosition);
        if (std::uint64_t(endPosition - dataPosition) != block.dataLength()) {
            throw std::runtime_error("Block data written length does not match block header.");
        }
        if (!output.seek(headerPosition) || !write(block.header().data(), BlockHeader::SIZE) ||
            !output.seek(endPosition)) {
            return false;
        }
        total += BlockHeader::SIZE;
    }
    checkLength(qint64(total));

    MainHeader& header = contents_->mainHeader;
    header.setDataLength(std::uint32_t(total));
    header.setBlockCount(std::uint32_t(contents_->entries.size()));
    header.setCrc(header.computeCrc());
    if (!output.seek(0) || !write(header.data(), MainHeader::SIZE)) return false;
    return output.commit();
}

}  // namespace vesk::zpkv3
