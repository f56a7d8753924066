/*
 * Checks the three global codec factories. Each one is set before main runs and builds a new codec
 * of its own type on every call. The demarcated codec's receiver also drops a frame whose payload
 * is over 4096 bytes and still decodes a 4096-byte one that follows.
 */
#include "kelo/device/CodecFactories.h"

#include <gtest/gtest.h>

#include "fixtures/CodecHarness.h"
#include "fixtures/RecordingNotifier.h"
#include "vesk/zephon/Dle16EscapedCodec.h"
#include "vesk/zephon/Mcobs1Codec.h"
#include "vesk/zephon/SevenEDemarcatedCodec.h"

namespace kelo {
namespace {

template <typename Expected>
void expectMakesFreshCodecs(const CodecFactory& factory) {
    ASSERT_TRUE(factory);
    auto first = factory();
    auto second = factory();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first.get(), second.get());
    // dynamic_cast yields null if the factory built a codec of another type.
    EXPECT_NE(dynamic_cast<Expected*>(first.get()), nullptr);
}

TEST(CodecFactoriesTest, AllThreeAreSetBeforeMain) {
    expectMakesFreshCodecs<vesk::zephon::Mcobs1Codec>(mcobs1CodecFactory);
    expectMakesFreshCodecs<vesk::zephon::Dle16EscapedCodec>(dle16EscapedCodecFactory);
    expectMakesFreshCodecs<vesk::zephon::SevenEDemarcatedCodec>(sevenEDemarcatedCodecFactory);
}

TEST(CodecFactoriesTest, DemarcatedCodecAcceptsPayloadsUpTo4096Bytes) {
    test::RecordingNotifier notifier;
    auto sender = sevenEDemarcatedCodecFactory();
    auto receiver = sevenEDemarcatedCodecFactory();
    test::DecodeHarness harness(*receiver, notifier);
    // The 4097-byte frame goes first, so the single decoded frame shows that the receiver drops it
    // and still decodes the next frame.
    harness.feed(test::encodeFrame(*sender, notifier, 0xFF, test::Bytes(4097, 0x01)));
    harness.feed(test::encodeFrame(*sender, notifier, 0xFF, test::Bytes(4096, 0x01)));
    ASSERT_EQ(harness.frames().size(), 1u);
    EXPECT_EQ(harness.frames()[0].payload.size(), 4096u);
}

}  // namespace
}  // namespace kelo
