#include "vesk/zpkv3/DecryptDataSource.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "vesk/LogBridge.h"
#include "vesk/Sha256.h"
#include "vesk/zpkv3/ReadFully.h"

namespace vesk::zpkv3 {

namespace {

// Every line of this source is an error-level line of the library log with a
// fixed path and fixed line tags, so that log readers can match them.
constexpr std::uint32_t errorLevel = 4;
constexpr const char* logPath = "vesk/zpkv3/decrypt_data_source";
constexpr std::uint32_t cryptoHeaderTag = 40;
constexpr std::uint32_t missingGeneratorTag = 59;
constexpr std::uint32_t unitSizeTag = 120;
constexpr std::uint32_t paddingTag = 145;
constexpr std::uint32_t secondGeneratorTag = 165;

constexpr std::uint32_t challengeHeaderBytes = 96;
constexpr const char* noInputSource = "No input source configured.";

void logError(std::uint32_t tag, const char* text) {
    logMessage(errorLevel, 0, logPath, tag, text, nullptr, 0);
}

void logError(std::uint32_t tag, const char* text, std::uint32_t value) {
    const LogArgument argument = LogArgument::unsignedInteger(value);
    logMessage(errorLevel, 0, logPath, tag, text, &argument, 1);
}

}  // namespace

DecryptDataSource::DecryptDataSource(std::shared_ptr<ZpkBlock::DataSource> inner,
                                     const BlockKey& key)
    : inner_(std::move(inner)), key_(key) {}

bool DecryptDataSource::setResponseGenerator(std::shared_ptr<AuthResponseGenerator> generator) {
    if (generator_) {
        logError(secondGeneratorTag, "AuthResponseGenerator already registered.");
        return false;
    }
    generator_ = std::move(generator);
    return true;
}

void DecryptDataSource::reset() {
    if (!inner_) throw std::runtime_error(noInputSource);
    ready_ = false;
    position_ = UnitSize;
    storedBegin_ = storedEnd_ = 0;
    inner_->reset();

    if (readFully(inner_, cryptoHeader_.data(), CryptoHeaderSize, defaultMaxEmptyReads) !=
        CryptoHeaderSize) {
        logError(cryptoHeaderTag, "Unable to read crypto header block from input source.");
        throw std::runtime_error("Unable to read crypto header block.");
    }
    const Sha256::Digest challenge = Sha256::hash(cryptoHeader_.data(), challengeHeaderBytes);
    if (!generator_) {
        logError(missingGeneratorTag, "No response generator present.");
        throw std::runtime_error("No ResponseGenerator present.");
    }
    const AuthResponseGenerator::Response response = generator_->respond(challenge.data());

    Sha256 seed;
    seed.update(cryptoHeader_.data(), cryptoHeader_.size());
    seed.update(response.data(), response.size());
    seed.update(key_.bytes.data(), key_.bytes.size());
    counter_ = seed.finish();
    ready_ = true;
}

void DecryptDataSource::close() {
    if (!inner_) throw std::runtime_error(noInputSource);
    inner_->close();
}

std::uint32_t DecryptDataSource::read(std::uint8_t* buffer, std::uint32_t length) {
    if (length == 0) return 0;
    if (!inner_) throw std::runtime_error(noInputSource);
    // A source that was never reset would decipher with a zero counter, and
    // one that failed holds a unit in an unknown state: neither may deliver.
    if (!ready_) throw std::runtime_error("Data source must be reset before reading.");

    std::uint32_t delivered = 0;
    while (delivered < length) {
        if (position_ < UnitSize) {
            const std::uint32_t available = UnitSize - position_;
            const std::uint32_t count = std::min(available, length - delivered);
            std::memcpy(buffer + delivered, unit_.data() + position_, count);
            position_ = static_cast<std::uint8_t>(position_ + count);
            delivered += count;
            continue;
        }
        // Whole units that another read-ahead unit follows cannot be the last
        // of the data, so they carry no padding and go to the caller as they
        // are; the last unit of the read-ahead goes through unit_.
        const std::uint32_t following = storedEnd_ - storedBegin_ > UnitSize
                                            ? (storedEnd_ - storedBegin_ - UnitSize) / UnitSize
                                            : 0;
        const std::uint32_t direct = std::min(following, (length - delivered) / UnitSize) * UnitSize;
        if (direct > 0) {
            std::memcpy(buffer + delivered, stored_.data() + storedBegin_, direct);
            storedBegin_ += direct;
            delivered += direct;
            continue;
        }
        if (!takeNextUnit(length - delivered)) return delivered;
        loadNextUnit();
    }
    return delivered;
}

// Moves the next stored unit into unit_; false at the end of the data. The
// stored units are read from the inner source as many at a time as the
// caller still wants (at most a chunk), so a large read costs one inner read
// per chunk rather than per unit, and reading a metadata header reads no
// further than its units.
bool DecryptDataSource::takeNextUnit(std::uint32_t wanted) {
    if (storedBegin_ == storedEnd_) {
        const std::uint32_t units = std::min<std::uint32_t>((wanted + UnitSize - 1) / UnitSize, StoredChunk / UnitSize);
        storedBegin_ = 0;
        storedEnd_ = inner_->read(stored_.data(), units * UnitSize);
        if (storedEnd_ == 0 && inner_->atEnd()) return false;
        decipherStoredUnits();
    }
    const std::uint32_t rest = storedEnd_ - storedBegin_;
    if (rest < UnitSize) {
        logError(unitSizeTag, "Invalid input source - must be multiple of 32 bytes: %1", rest);
        fail("Input source not a multiple of 32 bytes.");
    }
    std::memcpy(unit_.data(), stored_.data() + storedBegin_, UnitSize);
    storedBegin_ += UnitSize;
    return true;
}

// Deciphers the whole units just read ahead in one go: their counters are
// laid out first and hashed together, which spares the hash its set-up for
// every unit, and the keystream is then added over the chunk. A partial unit
// at the end stays as it is; taking it fails.
void DecryptDataSource::decipherStoredUnits() {
    const std::uint32_t units = storedEnd_ / UnitSize;
    for (std::uint32_t unit = 0; unit < units; ++unit) {
        std::memcpy(counters_.data() + unit * UnitSize, counter_.data(), UnitSize);
        incrementCounter(counter_);
    }
    Sha256::hashEach(counters_.data(), UnitSize, units, keystream_.data());
    for (std::uint32_t index = 0; index < units * UnitSize; ++index) stored_[index] ^= keystream_[index];
}

// Starts delivering the unit just taken into unit_ and, when it is the last
// one, moves its data bytes to the end so that the padding is never
// delivered.
void DecryptDataSource::loadNextUnit() {
    position_ = 0;

    if (storedBegin_ != storedEnd_ || !inner_->atEnd()) return;
    const std::uint8_t padding = unit_[UnitSize - 1];
    if (padding > UnitSize) {
        logError(paddingTag, "Invalid padding length - corrupt data source? %1", padding);
        fail("Invalid padding length.");
    }
    std::memmove(unit_.data() + padding, unit_.data(), UnitSize - padding);
    position_ = padding;
}

void DecryptDataSource::fail(const char* error) {
    ready_ = false;
    position_ = UnitSize;
    storedBegin_ = storedEnd_ = 0;
    throw std::runtime_error(error);
}

bool DecryptDataSource::atEnd() const {
    if (!inner_) return true;
    return position_ == UnitSize && storedBegin_ == storedEnd_ && inner_->atEnd();
}

void DecryptDataSource::incrementCounter(Counter& counter) {
    for (std::uint8_t& byte : counter) {
        if (++byte != 0) return;
    }
}

}  // namespace vesk::zpkv3
