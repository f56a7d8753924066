// The simulated detector's own codec and its behaviour on the bus, checked
// against bytes written out from the wire format.

#include "fixtures/SimulatedDetector.h"

#include "kelo/device/UsbIds.h"

#include <hidapi/hidapi.h>

#include <gtest/gtest.h>

namespace kelo::test {
namespace {

// Each case is checked both ways: encodeFrame must give exactly the wire bytes, and the wire bytes
// without their last byte must unstuff and parse back to the same type and payload.
TEST(SimulatedFrameCodecTest, EncodesFramesAsTheWireFormatDefinesThem) {
    struct Case {
        const char* name;
        std::uint8_t type;
        SimBytes payload;
        SimBytes wire;
    };
    const Case cases[] = {
        {"abc", 0xFF, {'a', 'b', 'c'}, {0x08, 0x03, 0xFF, 0x61, 0x62, 0x63, 0xC9, 0x69, 0x00}},
        {"GET of command 20", 0xFF, {0x02, 0x00, 0x14},
         {0x04, 0x03, 0xFF, 0x02, 0x04, 0x14, 0x68, 0x6A, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(simcodec::encodeFrame(c.type, c.payload), c.wire);
        SimFrame frame;
        // The last wire byte is the frame delimiter, so it is cut off before unstuff, which takes
        // only the stuffed body.
        const SimBytes stuffed(c.wire.begin(), c.wire.end() - 1);
        ASSERT_EQ(simcodec::parseContent(*simcodec::unstuff(stuffed), frame),
                  simcodec::ContentError::NONE);
        EXPECT_EQ(frame.type, c.type);
        EXPECT_EQ(frame.payload, c.payload);
    }
    // The nine ASCII digits are the usual CRC check input, so this pins down crc16 on its own,
    // apart from any framing.
    EXPECT_EQ(simcodec::crc16({'1', '2', '3', '4', '5', '6', '7', '8', '9'}), 0xE5CC);
}

TEST(SimulatedFrameCodecTest, RoundTripsLongPayloadsAndFullBlocks) {
    // The lengths sit on both sides of 127/128, where the length field grows to two bytes, and
    // around 250 to 252; 0 checks an empty payload.
    for (const std::size_t length : {0u, 127u, 128u, 250u, 251u, 252u, 600u, 16383u}) {
        SCOPED_TRACE(length);
        SimBytes payload(length);
        for (std::size_t index = 0; index < length; ++index) {
            // Zeros are planted so stuffing has work to do: each index with index % 7 == 3 holds
            // 0, any other holds index + 1 cut to eight bits, so index 4 gives 5 and index 255
            // also gives 0.
            payload[index] = static_cast<std::uint8_t>(index % 7 == 3 ? 0 : index + 1);
        }
        const SimBytes wire = simcodec::encodeFrame(0xF4, payload);
        // Stuffing must remove every zero from the content, leaving only the delimiter at the end.
        ASSERT_EQ(std::count(wire.begin(), wire.end(), 0), 1);
        SimFrame frame;
        ASSERT_EQ(simcodec::parseContent(*simcodec::unstuff(SimBytes(wire.begin(), wire.end() - 1)),
                                         frame),
                  simcodec::ContentError::NONE);
        EXPECT_EQ(frame.payload, payload);
    }
    // 127 bytes take a one-byte length, 128 the two bytes 0x81 0x00
    EXPECT_EQ(simcodec::frameContent(0xFF, SimBytes(127, 1))[0], 127);
    const SimBytes two = simcodec::frameContent(0xFF, SimBytes(128, 1));
    EXPECT_EQ(two[0], 0x81);
    EXPECT_EQ(two[1], 0x00);
}

// Raw hidapi calls, as the program's endpoint makes them.
class SimulatedDetectorTest : public ::testing::Test {
protected:
    // Plugs the simulated detector into the fake bus under a hidraw path, then opens that same
    // path through plain hidapi calls.
    SimulatedDetectorTest() {
        detector_ = SimulatedDetector::plugIn(bus_.bus(), MAKER_USB_VENDOR_ID, DETECTOR_USB_PRODUCT_IDS[0],
                                              "/dev/hidraw0");
        handle_ = hid_open_path("/dev/hidraw0");
        // Non-blocking, so read returns at once with nothing when no report is waiting; the tests
        // rely on this to see an answer as absent.
        hid_set_nonblocking(handle_, 1);
    }
    ~SimulatedDetectorTest() override {
        if (handle_ != nullptr) hid_close(handle_);
    }

    void write(const SimBytes& wire) {
        // hidapi takes the report number as the first byte; it stays 0 and the frame follows, so
        // wire must be at most 64 bytes, and hid_write counts all 65.
        std::array<unsigned char, 65> report{};
        std::copy(wire.begin(), wire.end(), report.begin() + 1);
        ASSERT_EQ(hid_write(handle_, report.data(), report.size()), 65);
    }
    // One read; empty when nothing came.
    SimBytes read() {
        std::array<unsigned char, 64> data{};
        const int result = hid_read(handle_, data.data(), data.size());
        // Both zero (nothing waiting) and a negative error result come back as an empty vector.
        return result > 0 ? SimBytes(data.begin(), data.begin() + result) : SimBytes{};
    }

    ScopedFakeHidBus bus_;
    std::shared_ptr<SimulatedDetector> detector_;
    hid_device* handle_ = nullptr;
};

// A GET of command 0x14 is answered in one 64-byte report, the encoded reply frame followed by
// zero padding, and nothing further is queued.
TEST_F(SimulatedDetectorTest, AnswerIsReadableAtTheNextReadAndZeroPadded) {
    write(simcodec::encodeFrame(0xFF, {0x02, 0x00, 0x14}));
    SimBytes expected = simcodec::encodeFrame(
        0xFF, {0x82, 0x00, 0x14, 0x00, 0x98, 0x00, 0x00, 0x00, 0x00});
    expected.resize(64, 0);
    EXPECT_EQ(read(), expected);
    EXPECT_TRUE(read().empty());
}

// With a delay of 2 the answer is held back over the next two reads and comes at the third,
// however much time passes between them.
TEST_F(SimulatedDetectorTest, DelayIsCountedInHostReads) {
    detector_->setReplyDelay(2);
    write(simcodec::encodeFrame(0xFF, {0x02, 0x00, 0x14}));
    EXPECT_TRUE(read().empty());
    EXPECT_TRUE(read().empty());
    EXPECT_FALSE(read().empty());
}

TEST_F(SimulatedDetectorTest, DelayedAnswersOfOneCommandAreOvertakenByOthers) {
    // Going by the reads below, only the product-type answer waits three host reads, while the
    // software-version answer goes out at once.
    detector_->delayReplies(SimPart::POD, simcommand::PRODUCT_TYPE, 3, 1);
    write(simcodec::encodeFrame(0xFF, {0x02, 0x00, 0x14}));  // GET product type
    write(simcodec::encodeFrame(0xFF, {0x02, 0x00, 0x03}));  // GET software version
    // the low byte of the answer's command id; 0 for no answer
    const auto commandOf = [](const SimBytes& report) {
        const auto end = std::find(report.begin(), report.end(), 0);
        const std::optional<SimBytes> content = simcodec::unstuff(SimBytes(report.begin(), end));
        SimFrame frame;
        if (!content || simcodec::parseContent(*content, frame) != simcodec::ContentError::NONE) return 0;
        // payload[1] and payload[2] carry the command id as in the GET requests, so index 2 is its
        // low byte; a failed unstuff or parse, or a payload of two bytes or fewer, gives 0.
        return frame.payload.size() > 2 ? int{frame.payload[2]} : 0;
    };
    EXPECT_EQ(commandOf(read()), 0x03);
    EXPECT_TRUE(read().empty());
    EXPECT_TRUE(read().empty());
    EXPECT_EQ(commandOf(read()), 0x14);
    // the delay was for one answer only
    write(simcodec::encodeFrame(0xFF, {0x02, 0x00, 0x14}));
    EXPECT_EQ(commandOf(read()), 0x14);
}

TEST_F(SimulatedDetectorTest, UnknownCommandAndWrongKindGetErrors) {
    // GET of an unknown command 0x0999; SET of the product type
    write(simcodec::encodeFrame(0xFF, {0x02, 0x09, 0x99}));
    write(simcodec::encodeFrame(0xFF, {0x42, 0x00, 0x14}));
    // One read lets the detector take both requests; the replies are then taken from its log
    // rather than from further reads.
    read();
    const std::vector<SimLogEntry>& log = detector_->log();
    std::vector<SimBytes> replies;
    for (const SimLogEntry& entry : log) {
        if (entry.what == SimLogEntry::What::MESSAGE && entry.direction == SimDirection::TO_HOST) {
            replies.push_back(entry.bytes);
        }
    }
    // Only messages towards the host count, so the requests logged on the way in are skipped.
    ASSERT_EQ(replies.size(), 2u);
    // ERROR, id, code, inner kind, four detail bytes
    EXPECT_EQ(replies[0], (SimBytes{0xC2, 0x09, 0x99, 9, 0, 0, 0, 0, 0}));
    EXPECT_EQ(replies[1], (SimBytes{0xC2, 0x00, 0x14, 10, 1, 0, 0, 0, 0}));
}

TEST_F(SimulatedDetectorTest, BootloaderKnowsNeitherModelNorValidity) {
    // Resetting into the bootloader makes the detector leave the bus, so the open handle is closed
    // before looking for it again.
    detector_->resetInto(PodMode::BOOTLOADER);
    EXPECT_FALSE(detector_->present());
    hid_close(handle_);
    handle_ = nullptr;
    hid_free_enumeration(hid_enumerate(0, 0));  // away for one enumeration
    hid_device_info* back = hid_enumerate(0, 0);
    ASSERT_NE(back, nullptr);
    hid_free_enumeration(back);
    // The path is the same after the reset, so it opens again once enumeration sees the device
    // back.
    handle_ = hid_open_path("/dev/hidraw0");
    ASSERT_NE(handle_, nullptr);

    write(simcodec::encodeFrame(0xFF, {0x02, 0x00, 0x6E}));
    write(simcodec::encodeFrame(0xFF, {0x02, 0x00, 0x14}));
    read();
    // After the reset the product type reads 151, and the model GET is answered once, with an
    // error rather than a model.
    EXPECT_EQ(detector_->pod().identity.productType, 151);
    EXPECT_EQ(detector_->replyCount(SimPart::POD, simcommand::PRODUCT_MODEL), 1);
    // frame, request, reply: ERROR UNHANDLED to the GET
    const SimLogEntry& modelReply = detector_->log()[2];
    EXPECT_EQ(modelReply.bytes, (SimBytes{0xC2, 0x00, 0x6E, 9, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace kelo::test
