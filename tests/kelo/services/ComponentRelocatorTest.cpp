// The relocators against the simulated detector on the fake bus, with the
// registered locators and identifiers each test installs for itself.

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "DetectorEndToEndTest.h"
#include "fixtures/ScopedRegistry.h"
#include "fixtures/ScopedTimeBase.h"
#include "kelo/device/HidDetectorLocator.h"
#include "kelo/services/DirectConnectionComponentRelocator.h"
#include "kelo/services/IndirectConnectionComponentRelocator.h"
#include "kelo/services/Ostrel2DetectorIdentifier.h"
#include "kelo/services/Ostrel2SystemIdentity.h"
#include "kelo/services/SerialNumberGetter.h"

namespace kelo {
namespace {

using test::PodMode;
using test::SimPart;
using test::SimulatedDetector;
using vesk::zephon::ProductTypeId;
namespace simcommand = test::simcommand;

// Counts the searches: every search asks each locator once.
class CountingLocator : public DetectorLocator {
public:
    // Each call bumps the counter and hands back the same list, so calls equals the number of
    // searches the relocator started. An empty list makes every search come up with nothing.
    QStringList locate() override {
        ++calls;
        return locations;
    }
    QStringList locations;
    int calls = 0;
};

// Reports a system with a given serial number at one location, and may run
// something while it "identifies" (as a real identification runs the event
// loop, where anything can happen).
class ScriptedIdentifier : public DetectorIdentifier {
public:
    // Counts the call and runs the hook before it looks at the location, so the hook fires even
    // for locations it will not recognise. It returns nullptr for any location but knownLocation.
    // There it builds an Ostrel2 identity with a default Talvik part and an HCU that carries
    // serialNumber, which the relocator compares with the serial it was asked for.
    std::unique_ptr<ISystemIdentity> identify(const QString& location) override {
        ++calls;
        // The hook may cancel or destroy the relocator that is calling in. The tests clear it from
        // inside itself, so it runs only once.
        if (duringIdentify) duringIdentify();
        if (location != knownLocation) return nullptr;
        HcuComponentIdentity hcu;
        hcu.serialNumber = serialNumber;
        hcu.detectorType = DetectorType::OSTREL2_MODEL_1;
        return std::make_unique<Ostrel2SystemIdentity>(TalvikComponentIdentity{}, hcu, DetectorType::OSTREL2_MODEL_1);
    }
    QString knownLocation;
    QString serialNumber;
    std::function<void()> duringIdentify;
    int calls = 0;
};

// Tallies what one relocation reported. A calls() of 0 means neither handler has run yet, which is
// what waitFor polls.
struct Result {
    std::optional<ProductTypeId> productType;
    QString location;
    int found = 0;
    int failures = 0;
    int calls() const { return found + failures; }
};

// The handler captures result by reference, so result must outlive the relocation, or the
// relocation must be cancelled before result goes out of scope. Each call overwrites productType
// and location, so a repeated report shows only in found.
IComponentRelocator::FoundHandler found(Result& result) {
    return [&result](ProductTypeId productType, const QString& location) {
        ++result.found;
        result.productType = productType;
        result.location = location;
    };
}
// Captures result by reference, like found, and only counts the failures.
std::function<void()> failed(Result& result) {
    return [&result] { ++result.failures; };
}

// Runs the event loop until the relocation reported; the limit only keeps a
// broken test from hanging.
bool waitFor(const Result& result) {
    QElapsedTimer deadline;
    deadline.start();
    // Hands the event loop a pass every 200 µs, because the relocator reports from queued work
    // rather than from inside relocate. The loop stops at the first report or after 20 s.
    while (result.calls() == 0 && deadline.elapsed() < 20000) {
        QCoreApplication::processEvents();
        QThread::usleep(200);
    }
    // False only on timeout, so ASSERT_TRUE stops the test instead of checking a Result that never
    // filled.
    return result.calls() > 0;
}

// One locator that lists a detector's location and one identifier that
// reports a system with the given serial number there, registered for a test.
struct LocatedAt {
    // The locator and the identifier both use the same HID location, so a search finds exactly
    // this detector and reports the given serial for it. The registries keep both installed until
    // this object goes out of scope.
    LocatedAt(const SimulatedDetector& detector, const QString& serialNumber)
        : locator(QSharedPointer<CountingLocator>::create()),
          identifier(QSharedPointer<ScriptedIdentifier>::create()),
          locators({locator}),
          identifiers({identifier}) {
        locator->locations = QStringList{test::hidLocationOf(detector)};
        identifier->knownLocation = test::hidLocationOf(detector);
        identifier->serialNumber = serialNumber;
    }
    // Declared before the registries on purpose. Members are built in declaration order, so
    // reordering would build the registries from pointers that were not yet created.
    QSharedPointer<CountingLocator> locator;
    QSharedPointer<ScriptedIdentifier> identifier;
    test::ScopedRegistry<DetectorLocator> locators;
    test::ScopedRegistry<DetectorIdentifier> identifiers;
};

class ComponentRelocatorTest : public test::DetectorEndToEndTest {
protected:
    // Gives each detector a 16-byte serial whose bytes are all equal except the last. Serials 0x01
    // and 0x02 differ only in the final byte, so picking the right detector requires comparing the
    // whole serial.
    std::shared_ptr<SimulatedDetector> plugIn(const std::string& path, std::uint8_t serialLast) {
        auto detector = plugInIdentifiable(path);
        std::array<std::uint8_t, 16> serial{};
        serial.fill(0x42);
        serial.back() = serialLast;
        detector->setPodSerialNumber(serial);
        return detector;
    }

    static QString serialOf(const SimulatedDetector& detector) {
        // The cast only serves to reach podApplication(). The identity is only read.
        auto& pod = const_cast<SimulatedDetector&>(detector).podApplication();
        return SerialNumberGetter::serialNumberText(pod.identity.serialNumber);
    }

    test::ScopedTimeBase timeBase_{50};
};

// The real locator and identifier: the detector as the installation meets it.
class RelocationEndToEndTest : public ComponentRelocatorTest {
protected:
    // For the fixture's lifetime, installs the real HID locator for the simulated detector's
    // vendor and product id, and the real identifier with no record path.
    test::ScopedRegistry<DetectorLocator> locators_{
        {QSharedPointer<DetectorLocator>(new HidDetectorLocator(MAKER_USB_VENDOR_ID, test::DETECTOR_PRODUCT_ID))}};
    test::ScopedRegistry<DetectorIdentifier> identifiers_{
        {QSharedPointer<DetectorIdentifier>(new Ostrel2DetectorIdentifier(std::nullopt))}};
};

TEST_F(RelocationEndToEndTest, DetectorThatResetsIsFoundUnderItsNewPath) {
    auto detector = plugIn("/dev/hidraw1", 0x01);
    // The detector goes away on reset and comes back in its bootloader under another path.
    detector->setResetPlan({3, "/dev/hidraw7"});
    detector->resetInto(PodMode::BOOTLOADER);

    DirectConnectionComponentRelocator relocator(30, 250, 0);
    Result result;
    relocator.relocate(QString(), serialOf(*detector), found(result), failed(result));
    // relocate never reports from inside itself, so the caller may finish setting up after the
    // call.
    EXPECT_EQ(result.calls(), 0);  // never from inside relocate
    ASSERT_TRUE(waitFor(result));
    EXPECT_EQ(result.found, 1);
    EXPECT_EQ(result.productType, ProductTypeId::OSTREL_2_BOOTLOADER);
    EXPECT_EQ(result.location, test::hidLocationOf(*detector));
    EXPECT_TRUE(result.location.endsWith("/dev/hidraw7"));
    // At least one search ran while the detector was away, and that search logs the miss.
    EXPECT_GE(log_.count("Can't locate the requested system"), 1);
}

TEST_F(RelocationEndToEndTest, OfTwoDetectorsTheOneWithTheSerialNumberIsFound) {
    // Both pods answer identification; only their last serial byte differs.
    auto first = plugIn("/dev/hidraw1", 0x01);
    auto second = plugIn("/dev/hidraw2", 0x02);
    DirectConnectionComponentRelocator relocator(30, 250, 0);
    Result result;
    relocator.relocate(QString(), serialOf(*second), found(result), failed(result));
    ASSERT_TRUE(waitFor(result));
    EXPECT_EQ(result.found, 1);
    EXPECT_EQ(result.productType, ProductTypeId::OSTREL_2_CONTROL_POD);
    EXPECT_EQ(result.location, test::hidLocationOf(*second));
    // The wanted pod is found on the first search, so no miss is logged.
    EXPECT_EQ(log_.count("Can't locate the requested system"), 0);
}

// A second relocate on a busy relocator calls its own failure handler at once and logs. The first
// relocation is not disturbed and still finds the detector.
TEST_F(RelocationEndToEndTest, SecondRelocateWhileOneRunsFailsAtOnce) {
    auto detector = plugIn("/dev/hidraw1", 0x01);
    DirectConnectionComponentRelocator relocator(30, 250, 0);
    Result first;
    relocator.relocate(QString(), serialOf(*detector), found(first), failed(first));
    Result second;
    relocator.relocate(QString(), serialOf(*detector), found(second), failed(second));
    EXPECT_EQ(second.failures, 1);
    EXPECT_TRUE(log_.contains("Attempt to Connect while busy connecting"));
    ASSERT_TRUE(waitFor(first));
    EXPECT_EQ(first.found, 1);
    // The busy refusal is the only report the second relocation ever gets.
    EXPECT_EQ(second.calls(), 1);
}

TEST_F(RelocationEndToEndTest, TalvikPartIsFoundBehindItsTunnel) {
    auto detector = plugIn("/dev/hidraw1", 0x01);
    // The indirect relocator is given the Talvik tunnel location and no serial. It reports the
    // gateway's product type at that same location.
    IndirectConnectionComponentRelocator relocator;
    Result result;
    relocator.relocate(test::talvikLocationOf(*detector), QString(), found(result), failed(result));
    ASSERT_TRUE(waitFor(result));
    EXPECT_EQ(result.found, 1);
    EXPECT_EQ(result.productType, ProductTypeId::TALVIK_BLUETOOTH_LE_GATEWAY);
    EXPECT_EQ(result.location, test::talvikLocationOf(*detector));
}

TEST_F(ComponentRelocatorTest, NoDetectorGivesUpAfterTheLastRetry) {
    auto locator = QSharedPointer<CountingLocator>::create();
    test::ScopedRegistry<DetectorLocator> locators({locator});
    // No identifiers are registered and the locator lists nothing, so every attempt fails.
    test::ScopedRegistry<DetectorIdentifier> identifiers({});
    DirectConnectionComponentRelocator relocator(30, 250, 0);
    Result result;
    relocator.relocate(QString(), "anything", found(result), failed(result));
    ASSERT_TRUE(waitFor(result));
    EXPECT_EQ(result.failures, 1);
    // The test expects 31 searches, each logging one warning, then a single "Exceeded retries" and
    // a single failure.
    EXPECT_EQ(locator->calls, 31);
    EXPECT_EQ(log_.count("Can't locate the requested system"), 31);
    EXPECT_EQ(log_.texts(QtWarningMsg).size(), 31);
    EXPECT_EQ(log_.count("Exceeded retries"), 1);
}

TEST_F(ComponentRelocatorTest, SilentDetectorFailsWithoutAnotherSearch) {
    auto detector = plugIn("/dev/hidraw1", 0x01);
    detector->setSilent(true);
    // The scripted identifier still matches the serial, so the search does find the silent
    // detector.
    const LocatedAt registries(*detector, "wanted");
    const auto& locator = registries.locator;
    DirectConnectionComponentRelocator relocator(30, 250, 0);
    Result result;
    relocator.relocate(QString(), "wanted", found(result), failed(result));
    ASSERT_TRUE(waitFor(result));
    EXPECT_EQ(result.failures, 1);
    // The failure comes after that one search rather than after the retries run out.
    EXPECT_EQ(locator->calls, 1);
}

// A relocation cancelled while its product-type query runs leaves nothing
// behind that could end the next one.
TEST_F(ComponentRelocatorTest, CancelledRelocationDoesNotFailTheNextOne) {
    auto detector = plugIn("/dev/hidraw1", 0x01);
    // The pod ignores the product-type query of the first relocation only. The second relocation
    // gets its answer, as next.found shows.
    detector->silenceCommand(SimPart::POD, simcommand::PRODUCT_TYPE, 1);
    const LocatedAt registries(*detector, "wanted");
    const auto& locator = registries.locator;

    DirectConnectionComponentRelocator relocator(30, 250, 0);
    Result cancelled;
    relocator.relocate(QString(), "wanted", found(cancelled), failed(cancelled));
    QElapsedTimer deadline;
    deadline.start();
    // Waits until the query has really been sent, so the cancel lands while it is outstanding.
    while (detector->requestCount(SimPart::POD, simcommand::PRODUCT_TYPE) == 0 && deadline.elapsed() < 20000) {
        QCoreApplication::processEvents();
    }
    relocator.cancel();

    Result next;
    relocator.relocate(QString(), "wanted", found(next), failed(next));
    ASSERT_TRUE(waitFor(next));
    EXPECT_EQ(next.found, 1);
    EXPECT_EQ(next.failures, 0);
    EXPECT_EQ(cancelled.calls(), 0);
    // Exactly one search per relocation, and the cancelled one never reports.
    EXPECT_EQ(locator->calls, 2);
}

TEST_F(ComponentRelocatorTest, CancelOrDestructionDuringTheSearchEndsItQuietly) {
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "cancelled");
        auto locator = QSharedPointer<CountingLocator>::create();
        // Neither location equals the identifier's empty knownLocation, so without the hook's
        // cancel both would be identified before the search gave up.
        locator->locations = QStringList{"HID::0xf1d0::0x10a7::/dev/a", "HID::0xf1d0::0x10a7::/dev/b"};
        auto identifier = QSharedPointer<ScriptedIdentifier>::create();
        test::ScopedRegistry<DetectorLocator> locators({locator});
        test::ScopedRegistry<DetectorIdentifier> identifiers({identifier});
        auto relocator = std::make_unique<DirectConnectionComponentRelocator>(30, 250, 0);
        // Captured by reference, so reset() destroys the relocator from inside its own identify
        // call. The hook then clears itself, so a second identify never runs it again.
        identifier->duringIdentify = [&] {
            if (destroy) {
                relocator.reset();
            } else if (relocator) {
                relocator->cancel();
            }
            identifier->duringIdentify = nullptr;
        };
        Result result;
        relocator->relocate(QString(), "wanted", found(result), failed(result));
        QElapsedTimer deadline;
        deadline.start();
        while (identifier->calls == 0 && deadline.elapsed() < 20000) QCoreApplication::processEvents();
        // After identify has run, gives any leftover queued work 20 passes to report, though it
        // must not.
        for (int pass = 0; pass < 20; ++pass) {
            QCoreApplication::processEvents();
            QThread::usleep(500);
        }
        EXPECT_EQ(result.calls(), 0);
        // the search stopped after the identification under way
        EXPECT_EQ(identifier->calls, 1);
        EXPECT_EQ(log_.count("Can't locate the requested system"), 0);
        // A destroyed relocator cannot be used again, so only the cancelled case goes on.
        if (destroy) continue;

        // idle again: a new relocation runs and ends by itself
        test::ScopedRegistry<DetectorLocator> none({});
        Result next;
        // With no locators registered, the new relocation must not report at once.
        relocator->relocate(QString(), "wanted", found(next), failed(next));
        EXPECT_EQ(next.calls(), 0);
        // Cancelled here because the handlers capture next, which dies at the end of this loop
        // pass.
        relocator->cancel();
    }
}

TEST_F(ComponentRelocatorTest, IndirectRelocationWithoutConnectionFailsAtOnce) {
    auto detector = plugIn("/dev/hidraw1", 0x01);
    IndirectConnectionComponentRelocator relocator;
    Result refused;
    // No connection can be made to this location, so the failure is reported from inside relocate
    // and logged.
    relocator.relocate("NOWHERE::1", QString(), found(refused), failed(refused));
    EXPECT_EQ(refused.failures, 1);
    EXPECT_TRUE(log_.contains("Failed to establish a connection to \"NOWHERE::1\""));

    Result next;
    relocator.relocate(test::talvikLocationOf(*detector), QString(), found(next), failed(next));
    ASSERT_TRUE(waitFor(next));
    EXPECT_EQ(next.found, 1);
    // The refused relocation got no later report, and the relocator accepted the next request.
    EXPECT_EQ(refused.calls(), 1);
}

TEST_F(ComponentRelocatorTest, EmptyCallbacksThrow) {
    DirectConnectionComponentRelocator direct(30, 250, 0);
    IndirectConnectionComponentRelocator indirect;
    Result result;
    for (IComponentRelocator* relocator : {static_cast<IComponentRelocator*>(&direct),
                                           static_cast<IComponentRelocator*>(&indirect)}) {
        // An empty handler in either position is rejected with std::invalid_argument before any
        // work starts.
        EXPECT_THROW(relocator->relocate("x", "y", {}, failed(result)), std::invalid_argument);
        EXPECT_THROW(relocator->relocate("x", "y", found(result), {}), std::invalid_argument);
        relocator->cancel();  // idle: nothing to tear down
    }
    // failed(result) was built but never called, because the throw comes first.
    EXPECT_EQ(result.calls(), 0);
}

}  // namespace
}  // namespace kelo
