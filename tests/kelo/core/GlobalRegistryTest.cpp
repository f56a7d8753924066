/*
 * Tests GlobalRegistry and registerComponent. instance() gives one process-wide list per element
 * type. registerComponent<T> appends an object as a QSharedPointer, keeps registration order, and
 * returns the stored pointer. It leaves null out, and it returns the existing entry for an object
 * already listed instead of adding it again. Tests sharing the Checker list clear it before and
 * after use.
 */
#include "kelo/core/GlobalRegistry.h"

#include <gtest/gtest.h>

namespace kelo {
namespace {

// Each test uses element types of its own, so the process-wide lists of one
// test cannot leak into another.
struct Checker {
    virtual ~Checker() = default;
    virtual int id() const = 0;
};

// Counts its destruction through an optional pointer, so tests can see when the last shared owner
// let go.
struct CountingChecker : Checker {
    explicit CountingChecker(int identifier, int* destroyed = nullptr)
        : identifier_(identifier), destroyed_(destroyed) {}
    ~CountingChecker() override {
        if (destroyed_ != nullptr) ++*destroyed_;
    }
    int id() const override { return identifier_; }

    int identifier_;
    int* destroyed_;
};

// Each Tag makes a separate type with the same behaviour, and each test uses its own Kind<N>.
template <int Tag>
struct Kind : CountingChecker {
    using CountingChecker::CountingChecker;
};

std::vector<int> idsOf(const QVector<QSharedPointer<Checker>>& entries) {
    std::vector<int> ids;
    for (const auto& entry : entries) ids.push_back(entry->id());
    return ids;
}

TEST(GlobalRegistryTest, UnusedKindIsEmptyAndAlwaysTheSameList) {
    // A local type that nothing else registers, so its list must be empty.
    struct NothingRegistered {};
    auto& first = GlobalRegistry<NothingRegistered>::instance();
    auto& second = GlobalRegistry<NothingRegistered>::instance();
    EXPECT_TRUE(first.isEmpty());
    EXPECT_EQ(&first, &second);
}

TEST(GlobalRegistryTest, KeepsRegistrationOrderAndDistinctObjectsOfEqualContent) {
    // A local Base has a list of its own, so no clearing is needed here.
    struct Base : Checker {};
    struct Impl : Base {
        explicit Impl(int identifier) : identifier_(identifier) {}
        int id() const override { return identifier_; }
        int identifier_;
    };
    auto& entries = GlobalRegistry<Base>::instance();
    const auto first = registerComponent<Base>(new Impl(2));
    const auto second = registerComponent<Base>(new Impl(1));
    // Equal content to the first object, but a separate object, so it gets a separate entry.
    const auto third = registerComponent<Base>(new Impl(2));
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].data(), first.data());
    EXPECT_EQ(entries[1].data(), second.data());
    EXPECT_EQ(entries[2].data(), third.data());
    EXPECT_EQ(entries[0]->id(), 2);
    EXPECT_EQ(entries[1]->id(), 1);
}

TEST(GlobalRegistryTest, SameSharedPointerTwiceIsOneEntry) {
    auto& entries = GlobalRegistry<Checker>::instance();
    entries.clear();
    const QSharedPointer<Kind<1>> shared(new Kind<1>(7));
    EXPECT_EQ(registerComponent<Checker>(shared), shared);
    EXPECT_EQ(registerComponent<Checker>(shared), shared);
    EXPECT_EQ(idsOf(entries), std::vector<int>{7});
    entries.clear();
}

TEST(GlobalRegistryTest, AlreadyRegisteredObjectGetsNoSecondOwner) {
    auto& entries = GlobalRegistry<Checker>::instance();
    entries.clear();
    int destroyed = 0;
    auto* raw = new Kind<2>(5, &destroyed);
    {
        const auto registered = registerComponent<Checker>(raw);
        // Registering the same raw pointer again returns the existing shared pointer. A second
        // wrapper would make two owners, and each would delete the object.
        const auto again = registerComponent<Checker>(raw);
        EXPECT_EQ(again, registered);
        EXPECT_EQ(idsOf(entries), std::vector<int>{5});
        // Clearing drops the registry's share, but registered and again still hold theirs, so
        // nothing is destroyed yet.
        entries.clear();
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1) << "one owner, one destruction";
}

TEST(GlobalRegistryTest, RegistryReleasesItsShareWhenCleared) {
    auto& entries = GlobalRegistry<Checker>::instance();
    entries.clear();
    int destroyed = 0;
    // The returned pointer is discarded, so the registry holds the only share and clearing
    // destroys the object.
    registerComponent<Checker>(new Kind<3>(1, &destroyed));
    entries.clear();
    EXPECT_EQ(destroyed, 1);
}

TEST(GlobalRegistryTest, NullIsNeverAnEntry) {
    auto& entries = GlobalRegistry<Checker>::instance();
    entries.clear();
    registerComponent<Checker>(new Kind<4>(1));
    // A null raw pointer and a null shared pointer both give null, and neither is added.
    EXPECT_TRUE(registerComponent<Checker>(static_cast<Kind<4>*>(nullptr)).isNull());
    EXPECT_TRUE(registerComponent<Checker>(QSharedPointer<Kind<4>>()).isNull());
    EXPECT_EQ(idsOf(entries), std::vector<int>{1});
    entries.clear();
}

}  // namespace
}  // namespace kelo
