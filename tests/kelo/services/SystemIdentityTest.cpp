/*
 * Tests the three system identity classes: the combined HCU-and-Talvik identity, the Ostrel2
 * identity and the legacy identity. Builder functions make a fully reported control pod, a
 * bootloader variant of it, a Talvik part and a placeholder Talvik part, and factory helpers wrap
 * them into identities. Table-driven tests check four things: reported component versions, the
 * tri-state validity, same-system matching across classes, and equality under the plain and
 * Ostrel2 rules. A last group checks that clone() keeps the dynamic class and with it the
 * comparison rule.
 */
#include "kelo/services/HcuAndTalvikSystemIdentity.h"
#include "kelo/services/LegacySystemIdentity.h"
#include "kelo/services/Ostrel2SystemIdentity.h"

#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>

namespace kelo {
namespace {

using Code = vesk::v2::RangedInteger<unsigned int, 0u, 99999u>;

// A control pod that answered from its application and reported everything.
HcuComponentIdentity applicationPod() {
    // Every optional field is set, so a test can reset exactly one field and see its effect.
    HcuComponentIdentity pod;
    pod.softwareVersion = Version{1, 79, 0};
    pod.hardwareRevision = 3;
    pod.productType = vesk::zephon::ProductTypeId::OSTREL_2_CONTROL_POD;
    pod.userVerificationCode = Code(4242u);
    pod.serialNumber = QStringLiteral("CP-0001");
    pod.detectorType = DetectorType::OSTREL2_MODEL_1;
    pod.speculative = false;
    pod.componentBit1Valid = true;
    pod.allComponentsValid = true;
    return pod;
}

// The same pod met in its bootloader: no version, no validity.
HcuComponentIdentity bootloaderPod() {
    // Built from applicationPod, so only the version, product type and two validity flags differ;
    // the serial stays "CP-0001", which the same-system rows rely on.
    HcuComponentIdentity pod = applicationPod();
    pod.softwareVersion.reset();
    pod.productType = vesk::zephon::ProductTypeId::OSTREL_2_BOOTLOADER;
    pod.componentBit1Valid.reset();
    pod.allComponentsValid.reset();
    return pod;
}

// Version 2.4.1 is what the expected maps list under ComponentKey::Talvik.
TalvikComponentIdentity talvikPart() {
    TalvikComponentIdentity talvik;
    talvik.softwareVersion = Version{2, 4, 1};
    talvik.hardwareRevision = 2;
    talvik.serialNumber = QStringLiteral("TV-0001");
    talvik.detectorType = DetectorType::OSTREL2_CORRAN;
    talvik.allComponentsValid = true;
    return talvik;
}

// What the identifier makes when the sub-system does not answer.
TalvikComponentIdentity placeholderTalvik() {
    // The default-constructed Version is expected to show up as 0.0.0 in componentVersions, so a
    // placeholder still contributes a Talvik key.
    TalvikComponentIdentity talvik;
    talvik.softwareVersion = Version{};
    talvik.serialNumber = QString();
    talvik.detectorType = DetectorType::OSTREL2_CORRAN;
    return talvik;
}

// The constructor takes the Talvik part first, then the pod, then the system type. With all
// defaults the result is a fully reported MODEL_1 system, so each test passes only what differs.
Ostrel2SystemIdentity ostrel2(HcuComponentIdentity pod = applicationPod(),
                              std::optional<TalvikComponentIdentity> talvik = talvikPart(),
                              DetectorType type = DetectorType::OSTREL2_MODEL_1) {
    return Ostrel2SystemIdentity(std::move(talvik), std::move(pod), type);
}

// Same argument order and defaults as ostrel2, so one table row can feed identical inputs to both
// classes.
HcuAndTalvikSystemIdentity combined(HcuComponentIdentity pod = applicationPod(),
                                    std::optional<TalvikComponentIdentity> talvik = talvikPart(),
                                    DetectorType type = DetectorType::OSTREL2_MODEL_1) {
    return HcuAndTalvikSystemIdentity(std::move(talvik), std::move(pod), type);
}

// Components 1 and 2 are absent, the type is KORVEX800, the flag is false and the extra value is
// 0. The default serial equals the pod's "CP-0001", so cross-class same-system rows compare equal
// serials and differ only by class.
LegacySystemIdentity legacy(QString serial = QStringLiteral("CP-0001")) {
    ComponentVersionMap versions;
    versions.insert(0, Version{3, 1, 0});
    return LegacySystemIdentity(applicationPod(), std::nullopt, std::nullopt,
                                DetectorType::KORVEX800, false, std::move(serial), 0, versions);
}

// Lets expected version maps be written inline in table rows.
ComponentVersionMap versionMap(std::initializer_list<std::pair<int, Version>> entries) {
    ComponentVersionMap map;
    for (const auto& entry : entries) map.insert(entry.first, entry.second);
    return map;
}

// Both classes must agree on every row. A pod without a software version adds no ControlPod key,
// and an absent Talvik part adds no Talvik key. When both are missing, the map is empty.
TEST(HcuAndTalvikSystemIdentityTest, ComponentVersionsHoldOnlyWhatThePartsReported) {
    struct Case {
        const char* name;
        HcuComponentIdentity pod;
        std::optional<TalvikComponentIdentity> talvik;
        ComponentVersionMap expected;
    } cases[] = {
        {"pod in its application, Talvik present", applicationPod(), talvikPart(),
         versionMap({{ComponentKey::ControlPod, Version{1, 79, 0}},
                     {ComponentKey::Talvik, Version{2, 4, 1}}})},
        {"pod in its bootloader has no key 8", bootloaderPod(), talvikPart(),
         versionMap({{ComponentKey::Talvik, Version{2, 4, 1}}})},
        {"no Talvik part has no key 10", applicationPod(), std::nullopt,
         versionMap({{ComponentKey::ControlPod, Version{1, 79, 0}}})},
        {"bootloader pod and no Talvik part give nothing", bootloaderPod(), std::nullopt,
         ComponentVersionMap()},
        {"placeholder Talvik part reports 0.0.0", applicationPod(), placeholderTalvik(),
         versionMap({{ComponentKey::ControlPod, Version{1, 79, 0}},
                     {ComponentKey::Talvik, Version{0, 0, 0}}})},
    };
    for (const auto& c : cases) {
        // The row name is streamed into the failure message so a failing case can be told apart.
        EXPECT_EQ(combined(c.pod, c.talvik).componentVersions(), c.expected) << c.name;
        EXPECT_EQ(ostrel2(c.pod, c.talvik).componentVersions(), c.expected) << c.name;
    }
}

// The type comes from the constructor argument (MODEL_2), not the pod's MODEL_1, while the serial
// comes from the pod.
TEST(HcuAndTalvikSystemIdentityTest, TypeAndSerialNumberComeFromTheSystemAndTheControlPod) {
    const auto identity = ostrel2(applicationPod(), talvikPart(), DetectorType::OSTREL2_MODEL_2);
    EXPECT_EQ(identity.detectorType(), DetectorType::OSTREL2_MODEL_2);
    EXPECT_EQ(identity.serialNumber(), QStringLiteral("CP-0001"));
}

// An absent Talvik part or any unknown flag yields nullopt, even when another flag is known false,
// as the last row shows. Otherwise the result is the AND of the three known flags.
TEST(HcuAndTalvikSystemIdentityTest, ComponentsValidNeedsAllFourValues) {
    struct Case {
        const char* name;
        std::optional<bool> bit1;
        std::optional<bool> all;
        bool talvikPresent;
        std::optional<bool> talvikAll;
        std::optional<bool> expected;
    } cases[] = {
        {"all valid", true, true, true, true, true},
        {"bit 1 invalid", false, true, true, true, false},
        {"pod reports invalid", true, false, true, true, false},
        {"Talvik reports invalid", true, true, true, false, false},
        {"bit 1 unknown", std::nullopt, true, true, true, std::nullopt},
        {"pod validity unknown", true, std::nullopt, true, true, std::nullopt},
        {"no Talvik part", true, true, false, std::nullopt, std::nullopt},
        {"Talvik validity unknown, pod invalid", false, false, true, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        HcuComponentIdentity pod = applicationPod();
        pod.componentBit1Valid = c.bit1;
        pod.allComponentsValid = c.all;
        std::optional<TalvikComponentIdentity> talvik;
        // When the part is absent, talvikAll is never read and talvik stays nullopt.
        if (c.talvikPresent) {
            talvik = talvikPart();
            talvik->allComponentsValid = c.talvikAll;
        }
        EXPECT_EQ(combined(pod, talvik).componentsValid(), c.expected) << c.name;
    }
}

// Two systems are the same only when they share a class family and the exact, case-sensitive pod
// serial. Combined and Ostrel2 count as one family; legacy is another.
TEST(SystemIdentityTest, SameSystemIsTheClassFamilyAndTheControlPodSerialNumber) {
    HcuComponentIdentity otherSerial = applicationPod();
    otherSerial.serialNumber = QStringLiteral("CP-0002");
    HcuComponentIdentity lowerCase = applicationPod();
    lowerCase.serialNumber = QStringLiteral("cp-0001");
    // This pod differs from the default in version, validity, product type and detector type, but
    // keeps serial "CP-0001", so the row isolates the serial as the deciding value.
    HcuComponentIdentity otherEverythingElse = bootloaderPod();
    otherEverythingElse.detectorType = DetectorType::OSTREL2_MODEL_2;

    struct Case {
        const char* name;
        // Factories return clones behind ISystemIdentity, so isSameSystem is reached through the
        // interface.
        std::function<std::unique_ptr<ISystemIdentity>()> a;
        std::function<std::unique_ptr<ISystemIdentity>()> b;
        bool expected;
    } cases[] = {
        {"combined and Ostrel2, one serial", [] { return combined().clone(); },
         [] { return ostrel2().clone(); }, true},
        {"same serial, everything else differs", [] { return ostrel2().clone(); },
         [&] { return ostrel2(otherEverythingElse, std::nullopt, DetectorType::NONE).clone(); },
         true},
        {"other serial", [] { return ostrel2().clone(); },
         [&] { return ostrel2(otherSerial).clone(); }, false},
        {"serial differs in case only", [] { return ostrel2().clone(); },
         [&] { return ostrel2(lowerCase).clone(); }, false},
        {"combined and legacy, one serial", [] { return combined().clone(); },
         [] { return legacy().clone(); }, false},
        {"Ostrel2 and legacy, one serial", [] { return ostrel2().clone(); },
         [] { return legacy().clone(); }, false},
        {"two legacy, one serial", [] { return legacy().clone(); },
         [] { return legacy().clone(); }, true},
        {"two legacy, other serial", [] { return legacy().clone(); },
         [] { return legacy(QStringLiteral("CP-0002")).clone(); }, false},
    };
    for (const auto& c : cases) {
        const auto a = c.a();
        const auto b = c.b();
        EXPECT_EQ(a->isSameSystem(*b), c.expected) << c.name;
        // Checked in both directions because the relation is expected to be symmetric.
        EXPECT_EQ(b->isSameSystem(*a), c.expected) << c.name << " (reversed)";
    }
}

// Each row changes one thing in the other identity and says whether the two
// still hold the same identification under the plain rule and the Ostrel2 rule.
TEST(SystemIdentityTest, EqualityOfCombinedIdentities) {
    using Change = std::function<void(HcuAndTalvikSystemIdentity&)>;
    // Per the rows, the plain rule ignores only the product type. The Ostrel2 rule also accepts
    // MODEL_2 in place of MODEL_1 for the pod type or the system type, but not CORRAN.
    struct Case {
        const char* name;
        Change change;
        bool plainEqual;
        bool ostrel2Equal;
    } cases[] = {
        {"unchanged", [](auto&) {}, true, true},
        {"product type differs", [](auto& i) { i.hcu.productType = vesk::zephon::ProductTypeId::OSTREL_2_BOOTLOADER; }, true, true},
        {"control-pod version differs",
         [](auto& i) { i.hcu.softwareVersion = Version{1, 79, 1}; }, false, false},
        {"control-pod version absent", [](auto& i) { i.hcu.softwareVersion.reset(); }, false,
         false},
        {"hardware revision differs", [](auto& i) { i.hcu.hardwareRevision = 4; }, false, false},
        {"user verification code differs",
         [](auto& i) { i.hcu.userVerificationCode = Code(1u); }, false, false},
        {"serial number differs", [](auto& i) { i.hcu.serialNumber = QStringLiteral("X"); },
         false, false},
        {"speculative differs", [](auto& i) { i.hcu.speculative = true; }, false, false},
        {"bit 1 validity unknown", [](auto& i) { i.hcu.componentBit1Valid.reset(); }, false,
         false},
        {"pod validity differs", [](auto& i) { i.hcu.allComponentsValid = false; }, false, false},
        {"control-pod type 18",
         [](auto& i) { i.hcu.detectorType = DetectorType::OSTREL2_MODEL_2; }, false, true},
        {"system type 18", [](auto& i) { i.systemType = DetectorType::OSTREL2_MODEL_2; }, false,
         true},
        {"system type 16", [](auto& i) { i.systemType = DetectorType::OSTREL2_CORRAN; }, false,
         false},
        {"control-pod type 16",
         [](auto& i) { i.hcu.detectorType = DetectorType::OSTREL2_CORRAN; }, false, false},
        {"Talvik part absent", [](auto& i) { i.talvik.reset(); }, false, false},
        {"Talvik version differs", [](auto& i) { i.talvik->softwareVersion = Version{2, 4, 2}; },
         false, false},
        {"Talvik hardware revision differs", [](auto& i) { i.talvik->hardwareRevision = 0; },
         false, false},
        {"Talvik serial number differs",
         [](auto& i) { i.talvik->serialNumber = QStringLiteral("TV-0002"); }, false, false},
        {"Talvik type differs",
         [](auto& i) { i.talvik->detectorType = DetectorType::OSTREL2_MODEL_1; }, false, false},
        {"Talvik validity unknown", [](auto& i) { i.talvik->allComponentsValid.reset(); }, false,
         false},
    };
    for (const auto& c : cases) {
        // The argument is always an Ostrel2 identity, so the receiver's class alone picks the
        // rule: a fresh combined identity applies the plain rule, a fresh ostrel2 the Ostrel2
        // rule.
        auto other = ostrel2();
        c.change(other);
        EXPECT_EQ(combined().equals(other), c.plainEqual) << c.name;
        EXPECT_EQ(ostrel2().equals(other), c.ostrel2Equal) << c.name;
    }
}

// Absence on both sides compares equal, even for bootloader pods whose validity is unknown.
TEST(SystemIdentityTest, TwoIdentitiesWithoutTalvikPartAreEqual) {
    EXPECT_TRUE(combined(applicationPod(), std::nullopt).equals(combined(applicationPod(), std::nullopt)));
    EXPECT_TRUE(ostrel2(bootloaderPod(), std::nullopt).equals(ostrel2(bootloaderPod(), std::nullopt)));
}

// The rule is one-sided. oddTypes accepts usual because usual carries MODEL_1, but usual rejects
// oddTypes because the argument's CORRAN types are refused.
TEST(SystemIdentityTest, Ostrel2RuleExaminesOnlyTheOtherIdentitysTypes) {
    HcuComponentIdentity corranPod = applicationPod();
    corranPod.detectorType = DetectorType::OSTREL2_CORRAN;
    const auto oddTypes = ostrel2(corranPod, talvikPart(), DetectorType::OSTREL2_CORRAN);
    const auto usual = ostrel2();
    EXPECT_TRUE(oddTypes.equals(usual));
    EXPECT_FALSE(usual.equals(oddTypes));
}

// Equality across class families is false in both directions, even with the same serial.
TEST(SystemIdentityTest, CombinedIdentitiesNeverEqualOtherClasses) {
    EXPECT_FALSE(combined().equals(legacy()));
    EXPECT_FALSE(ostrel2().equals(legacy()));
    EXPECT_FALSE(legacy().equals(combined()));
}

TEST(SystemIdentityTest, CloneKeepsTheClassAndEveryField) {
    // Placeholder Talvik and bootloader pod are used so the copy must carry optional and default
    // values too.
    const auto plain = combined(bootloaderPod(), placeholderTalvik(), DetectorType::OSTREL2_MODEL_2);
    const auto plainCopy = plain.clone();
    EXPECT_EQ(typeid(*plainCopy), typeid(HcuAndTalvikSystemIdentity));
    EXPECT_TRUE(plainCopy->equals(plain));
    EXPECT_TRUE(plain.equals(*plainCopy));

    const auto family = ostrel2(applicationPod(), talvikPart(), DetectorType::OSTREL2_MODEL_2);
    const auto familyCopy = family.clone();
    // ASSERT stops here on a wrong class, because the following checks depend on the Ostrel2 rule.
    ASSERT_EQ(typeid(*familyCopy), typeid(Ostrel2SystemIdentity));
    // The copy compares by the Ostrel2 rule: another model still counts as the same identification.
    auto otherModel = family;
    // Only the system type changes; the plain rule would reject this, so a true result proves the
    // copy kept the Ostrel2 class.
    otherModel.systemType = DetectorType::OSTREL2_MODEL_1;
    EXPECT_TRUE(familyCopy->equals(otherModel));
    EXPECT_EQ(familyCopy->detectorType(), DetectorType::OSTREL2_MODEL_2);
    EXPECT_EQ(familyCopy->componentVersions(), family.componentVersions());

    const auto old = legacy();
    const auto oldCopy = old.clone();
    EXPECT_EQ(typeid(*oldCopy), typeid(LegacySystemIdentity));
    EXPECT_TRUE(oldCopy->equals(old));
}

// Expected results: any known false gives false; otherwise any known true gives true; with no
// known value, as when parts are absent or report nullopt, the result is nullopt.
TEST(LegacySystemIdentityTest, ComponentsValidTakesTheFirstKnownFalse) {
    auto part = [](std::optional<bool> valid) {
        HcuComponentIdentity pod = applicationPod();
        pod.allComponentsValid = valid;
        return std::optional<HcuComponentIdentity>(pod);
    };
    const std::optional<HcuComponentIdentity> absent;
    struct Case {
        const char* name;
        std::optional<HcuComponentIdentity> parts[3];
        std::optional<bool> expected;
    } cases[] = {
        {"true, absent, false", {part(true), absent, part(false)}, false},
        {"absent, true, unknown", {absent, part(true), part(std::nullopt)}, true},
        {"three absent parts", {absent, absent, absent}, std::nullopt},
        {"only unknown values", {part(std::nullopt), absent, part(std::nullopt)}, std::nullopt},
        {"false first", {part(false), part(true), part(true)}, false},
        {"all true", {part(true), part(true), part(true)}, true},
    };
    for (const auto& c : cases) {
        // Every argument but the three parts is fixed, so only the parts decide validity.
        const LegacySystemIdentity identity(c.parts[0], c.parts[1], c.parts[2],
                                            DetectorType::KORVEX800, false, QString(), 0,
                                            ComponentVersionMap());
        EXPECT_EQ(identity.componentsValid(), c.expected) << c.name;
    }
}

// The expected outcomes show legacy equality compares type, versions, extra value, extra flag and
// serial, and from each part only the hardware revision. An absent part is treated like revision
// 0.
TEST(LegacySystemIdentityTest, EqualityOfLegacyIdentities) {
    auto revision = [](std::uint8_t value) {
        HcuComponentIdentity pod = applicationPod();
        pod.hardwareRevision = value;
        return std::optional<HcuComponentIdentity>(pod);
    };
    using Change = std::function<void(LegacySystemIdentity&)>;
    struct Case {
        const char* name;
        Change change;
        bool expected;
    } cases[] = {
        {"unchanged", [](auto&) {}, true},
        {"type differs", [](auto& i) { i.systemType = DetectorType::KORVEX600; }, false},
        {"versions differ", [](auto& i) { i.versions.insert(1, Version{1, 0, 0}); }, false},
        {"extra value differs", [](auto& i) { i.extraValue = 9; }, false},
        {"extra flag differs", [](auto& i) { i.extraFlag = true; }, false},
        {"serial number differs", [](auto& i) { i.systemSerialNumber = QStringLiteral("X"); },
         false},
        {"component 0 revision differs", [&](auto& i) { i.component0 = revision(7); }, false},
        {"component 1 revision differs", [&](auto& i) { i.component1 = revision(7); }, false},
        {"component 2 revision differs", [&](auto& i) { i.component2 = revision(7); }, false},
        {"absent part equals a part of revision 0",
         [&](auto& i) { i.component2 = revision(0); }, true},
        {"other details of a part take no part",
         [&](auto& i) {
             // component0 is set by legacy(), so dereferencing it is valid here.
             i.component0->serialNumber = QStringLiteral("elsewhere");
             i.component0->softwareVersion.reset();
         },
         true},
    };
    for (const auto& c : cases) {
        auto other = legacy();
        c.change(other);
        EXPECT_EQ(legacy().equals(other), c.expected) << c.name;
    }
}

// All three values are the legacy identity's own: the type is KORVEX800 and the versions hold only
// key 0, not the pod's OSTREL2_MODEL_1 or 1.79.0.
TEST(LegacySystemIdentityTest, ReportsItsOwnVersionsTypeAndSerialNumber) {
    const auto identity = legacy();
    EXPECT_EQ(identity.componentVersions(), versionMap({{0, Version{3, 1, 0}}}));
    EXPECT_EQ(identity.detectorType(), DetectorType::KORVEX800);
    EXPECT_EQ(identity.serialNumber(), QStringLiteral("CP-0001"));
}

}  // namespace
}  // namespace kelo
