#pragma once

#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

#include "fixtures/ScopedRegistry.h"
#include "kelo/app/DetectorReadinessChecker.h"
#include "kelo/app/FirmwareUpdateStateMachine.h"
#include "kelo/app/FirmwareVersionChecker.h"
#include "kelo/app/MonotonicClock.h"
#include "kelo/catalogue/FirmwareCatalog.h"
#include "kelo/catalogue/FirmwareDownloader.h"
#include "kelo/catalogue/FirmwareFileParser.h"
#include "kelo/catalogue/FirmwareImageExtractor.h"
#include "kelo/catalogue/RemoteFirmwareLocator.h"
#include "kelo/device/DetectorLocator.h"
#include "kelo/install/DetectorUpdater.h"
#include "kelo/services/DetectorIdentifier.h"
#include "kelo/services/DetectorVersionChecker.h"

namespace kelo::test {

// A clock that moves only when the test says so.
class ManualClock final : public MonotonicClock {
public:
    qint64 nowMs() const override { return now_; }
    void advance(qint64 ms) { now_ += ms; }

private:
    qint64 now_ = 1000;
};

// An identity that is the same system as another of its kind with the same
// serial number.
class FakeIdentity final : public ISystemIdentity {
public:
    FakeIdentity(QString serial, DetectorType type) : serial_(std::move(serial)), type_(type) {}

    ComponentVersionMap componentVersions() const override { return {}; }
    DetectorType detectorType() const override { return type_; }
    QString serialNumber() const override { return serial_; }
    bool isSameSystem(const ISystemIdentity& other) const override {
        return dynamic_cast<const FakeIdentity*>(&other) != nullptr && other.serialNumber() == serial_;
    }
    std::optional<bool> componentsValid() const override { return std::nullopt; }
    std::unique_ptr<ISystemIdentity> clone() const override { return std::make_unique<FakeIdentity>(*this); }
    bool equals(const ISystemIdentity& other) const override { return isSameSystem(other); }

private:
    QString serial_;
    DetectorType type_;
};

// Lists whatever the test puts on the bus.
class FakeLocator final : public DetectorLocator {
public:
    QStringList locate() override {
        ++calls;
        return locations;
    }

    QStringList locations;
    int calls = 0;
};

// Identifies the detectors the test placed at locations; every other
// location gives nothing. whileIdentifying runs inside identify, where a real
// identifier processes events while it waits for the device.
class FakeIdentifier final : public DetectorIdentifier {
public:
    std::unique_ptr<ISystemIdentity> identify(const QString& location) override {
        identified.append(location);
        if (whileIdentifying) whileIdentifying(location);
        const auto detector = detectors.constFind(location);
        if (detector == detectors.constEnd()) return nullptr;
        return std::make_unique<FakeIdentity>(detector->first, detector->second);
    }

    // location -> (serial number, detector type)
    QMap<QString, std::pair<QString, DetectorType>> detectors;
    QStringList identified;
    std::function<void(const QString&)> whileIdentifying;
};

// A catalogue entry told apart by its name when versions are equal.
class FakeCatalogFile final : public IFirmwareCatalogFile {
public:
    FakeCatalogFile(QString name, ComponentVersionMap versions)
        : name_(std::move(name)), versions_(std::move(versions)) {}

    QString filePath() const override { return name_; }
    ComponentVersionMap componentVersions() const override { return versions_; }
    int detectorType() const override { return OSTREL2_MODEL_1; }

private:
    QString name_;
    ComponentVersionMap versions_;
};

// Lists the same entries for every identity, in the order given; records adds.
class FakeCatalog final : public FirmwareCatalog {
public:
    bool addOrUpdateFirmware(const IFirmwareCatalogFile& file) override {
        added.append(file.filePath());
        return acceptAdds;
    }
    std::vector<std::unique_ptr<const IFirmwareCatalogFile>> findFirmware(const ISystemIdentity& identity) const override {
        lookedUpFor.append(identity.serialNumber());
        std::vector<std::unique_ptr<const IFirmwareCatalogFile>> result;
        for (const auto& entry : entries) result.push_back(std::make_unique<FakeCatalogFile>(entry.first, entry.second));
        return result;
    }

    QVector<std::pair<QString, ComponentVersionMap>> entries;
    bool acceptAdds = true;
    QStringList added;
    mutable QStringList lookedUpFor;
};

class FakeSystemUpdate final : public ISystemUpdate {
public:
    explicit FakeSystemUpdate(QString source) : source(std::move(source)) {}
    ComponentVersionMap componentVersions() const override { return {}; }
    QString source;
};

// Returns an update named after the catalogue file, or nothing when refusing.
class FakeExtractor final : public FirmwareImageExtractor {
public:
    explicit FakeExtractor(bool produces = true) : produces_(produces) {}

    std::unique_ptr<ISystemUpdate> extract(const IFirmwareCatalogFile& file) const override {
        extracted.append(file.filePath());
        if (!produces_) return nullptr;
        return std::make_unique<FakeSystemUpdate>(file.filePath());
    }

    mutable QStringList extracted;

private:
    bool produces_;
};

// Accepts or declines; records what it was handed and reports when told.
class FakeUpdater final : public DetectorUpdater {
    Q_OBJECT

public:
    explicit FakeUpdater(bool accepts = true) : accepts_(accepts) {}

    bool startUpdate(const ISystemIdentity& identity, const QString& location, const ISystemUpdate& update) override {
        ++starts;
        if (!accepts_) return false;
        this->identity = &identity;
        serial = identity.serialNumber();
        this->location = location;
        const auto* fake = dynamic_cast<const FakeSystemUpdate*>(&update);
        source = fake != nullptr ? fake->source : QString();
        return true;
    }

    // What an updater sends at the end of an installation.
    void report(int status) {
        emit updateProgress(false, 100);
        emit finished(static_cast<UpdaterStatus>(status));
    }
    void progress(bool determinate, int percent) { emit updateProgress(determinate, percent); }

    int starts = 0;
    const ISystemIdentity* identity = nullptr;
    QString serial;
    QString location;
    QString source;

private:
    bool accepts_;
};

class FakeDownloader final : public FirmwareDownloader {
    Q_OBJECT

public:
    FakeDownloader(Version v0, Version v1, Version v2, int size) : v0_(v0), v1_(v1), v2_(v2), size_(size) {}

    Version componentVersion1() const override { return v1_; }
    Version componentVersion2() const override { return v2_; }
    Version componentVersion0() const override { return v0_; }
    int downloadSize() const override { return size_; }
    void startDownload() override { ++starts; }

    void progress(int percent) { emit downloadProgress(percent); }
    void finish(bool success) { emit finished(success); }

    int starts = 0;

private:
    Version v0_, v1_, v2_;
    int size_;
};

// Accepts every search; the test finishes it with or without an offer.
class FakeRemoteLocator final : public RemoteFirmwareLocator {
    Q_OBJECT

public:
    bool startSearch(const ISystemIdentity&) override {
        ++searches;
        return accepts;
    }
    std::unique_ptr<FirmwareDownloader> takeResult() override { return std::move(offer); }

    void finish() { emit searchFinished(); }

    bool accepts = true;
    int searches = 0;
    std::unique_ptr<FirmwareDownloader> offer;
};

// Gives the catalogue files the test lists for every path; records the paths.
class FakeParser final : public FirmwareFileParser {
public:
    std::vector<std::unique_ptr<IFirmwareCatalogFile>> parse(const QString& path) const override {
        parsed.append(path);
        std::vector<std::unique_ptr<IFirmwareCatalogFile>> result;
        for (const auto& entry : entries) result.push_back(std::make_unique<FakeCatalogFile>(entry.first, entry.second));
        return result;
    }

    QVector<std::pair<QString, ComponentVersionMap>> entries;
    mutable QStringList parsed;
};

class FixedDetectorVersionChecker final : public DetectorVersionChecker {
    Q_OBJECT

public:
    explicit FixedDetectorVersionChecker(int answer) : answer_(answer) {}
    int checkSupport(const ISystemIdentity&) const override { return answer_; }

private:
    int answer_;
};

class FixedFirmwareVersionChecker final : public FirmwareVersionChecker {
    Q_OBJECT

public:
    explicit FixedFirmwareVersionChecker(int answer) : answer_(answer) {}
    int check(DetectorType type, const FirmwareUpdateStateMachine::AvailableFirmware&) const override {
        askedFor.append(type);
        return answer_;
    }

    mutable QVector<int> askedFor;

private:
    int answer_;
};

class FixedReadinessChecker final : public DetectorReadinessChecker {
public:
    FixedReadinessChecker(DetectorType type, int answer) : type_(type), answer_(answer) {}
    int checkReadiness(const QString& location) override {
        askedAt.append(location);
        return answer_;
    }
    bool supportsDetectorType(const DetectorType& type) const override { return type == type_; }

    QStringList askedAt;

private:
    DetectorType type_;
    int answer_;
};

// Every signal of the machine in the order emitted, one text per emission:
// "ok 1", "error 5", "entered 11 System Error", "changed 11", "download 40",
// "install 1 40".
class SignalLog {
public:
    explicit SignalLog(FirmwareUpdateStateMachine& machine) {
        using Machine = FirmwareUpdateStateMachine;
        QObject::connect(&machine, &Machine::stateStepOk, [this](uint state) { lines.append(QString("ok %1").arg(state)); });
        QObject::connect(&machine, &Machine::stateStepError,
                         [this](uint state) { lines.append(QString("error %1").arg(state)); });
        QObject::connect(&machine, &Machine::stateEntered, [this](uint state, const QString& message) {
            lines.append(QString("entered %1 %2").arg(state).arg(message).trimmed());
        });
        QObject::connect(&machine, &Machine::stateChanged,
                         [this](Machine::State state) { lines.append(QString("changed %1").arg(state)); });
        QObject::connect(&machine, &Machine::downloadProgress,
                         [this](int percent) { lines.append(QString("download %1").arg(percent)); });
        QObject::connect(&machine, &Machine::installProgress, [this](bool determinate, int percent) {
            lines.append(QString("install %1 %2").arg(int{determinate}).arg(percent));
        });
    }

    QStringList lines;
};

// The registries a state machine reads, each given its own entries for the
// life of the object, and the machine on a fake catalogue and a hand-moved
// clock. Tests put detectors on the bus and tick.
struct Workflow {
    Workflow()
        : locator(QSharedPointer<FakeLocator>::create()),
          identifier(QSharedPointer<FakeIdentifier>::create()),
          extractor(QSharedPointer<FakeExtractor>::create()),
          updater(QSharedPointer<FakeUpdater>::create()),
          clock(std::make_shared<ManualClock>()),
          locators({locator}),
          identifiers({identifier}),
          extractors({extractor}),
          updaters({updater}),
          readinessCheckers({}),
          remoteLocators({}),
          parsers({}),
          detectorVersionCheckers({}),
          firmwareVersionCheckers({}),
          machine(catalog, clock) {}

    // Puts a detector with this serial number at location (type 17).
    void place(const QString& location, const QString& serial, DetectorType type = OSTREL2_MODEL_1) {
        identifier->detectors.insert(location, {serial, type});
    }
    // What the locator lists from now on; then one tick.
    void tick(const QStringList& locations) {
        locator->locations = locations;
        machine.poll();
    }
    void tick() { machine.poll(); }

    // Starts the search and brings detector "A" at "L1" to the selection,
    // with one catalogue entry {8: 1.2.0}.
    void reachSelection() {
        catalog.entries = {{"e1", {{8, Version(1, 2, 0)}}}};
        place("L1", "A");
        machine.startDetectorSearch();
        tick({"L1"});
    }
    // From the selection: install the latest and let the updater start.
    void reachInstallation() {
        reachSelection();
        machine.selectLatestFirmware();
        tick();
    }

    FakeCatalog catalog;
    QSharedPointer<FakeLocator> locator;
    QSharedPointer<FakeIdentifier> identifier;
    QSharedPointer<FakeExtractor> extractor;
    QSharedPointer<FakeUpdater> updater;
    std::shared_ptr<ManualClock> clock;
    ScopedRegistry<DetectorLocator> locators;
    ScopedRegistry<DetectorIdentifier> identifiers;
    ScopedRegistry<FirmwareImageExtractor> extractors;
    ScopedRegistry<DetectorUpdater> updaters;
    ScopedRegistry<DetectorReadinessChecker> readinessCheckers;
    ScopedRegistry<RemoteFirmwareLocator> remoteLocators;
    ScopedRegistry<FirmwareFileParser> parsers;
    ScopedRegistry<DetectorVersionChecker> detectorVersionCheckers;
    ScopedRegistry<FirmwareVersionChecker> firmwareVersionCheckers;
    FirmwareUpdateStateMachine machine;
};

}  // namespace kelo::test
