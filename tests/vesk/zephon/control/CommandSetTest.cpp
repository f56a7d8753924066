// The command set as byte tables: every row is a command with its kind and
// fields and the exact message bytes the wire format defines for it. Each row
// is checked in both directions: the command sends as those bytes, and those
// bytes, received, decode into a command that sends as the same bytes again.

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/ControlCentrePeer.h"
#include "vesk/zephon/ControlCentre.h"
#include "vesk/zephon/control/FilePutLpdCommand.h"
#include "vesk/zephon/control/HardwareVersionCommand.h"
#include "vesk/zephon/control/IndicateFirmwareUpgradeCommand.h"
#include "vesk/zephon/control/LpdVector.h"
#include "vesk/zephon/control/ProductModelCommand.h"
#include "vesk/zephon/control/ProductTypeCommand.h"
#include "vesk/zephon/control/SerialNumberCommand.h"
#include "vesk/zephon/control/SoftwareResetCommand.h"
#include "vesk/zephon/control/SoftwareResetToBootloaderCommand.h"
#include "vesk/zephon/control/SoftwareVersionCommand.h"
#include "vesk/zephon/control/StoreUserSettingsRecordCommand.h"
#include "vesk/zephon/control/UpgradeableComponentValidityCommand.h"
#include "vesk/zephon/control/UserLoginCommand.h"
#include "vesk/zephon/control/UserLoginSessionCommand.h"
#include "vesk/zephon/control/UserLoginStatusCommand.h"
#include "vesk/zephon/control/UserLogoutCommand.h"
#include "vesk/zephon/control/UserVerificationCodeCommand.h"

namespace vesk::zephon::control {
namespace {

using Bytes = std::vector<std::uint8_t>;
using FilePut = FilePutLpdCommand<LpdVector<unsigned short>>;
using UserLogin = UserLoginCommand<LpdVector<unsigned char>>;
using UserLoginSession = UserLoginSessionCommand<LpdVector<unsigned char>>;
using kelo::test::takeOutgoing;

// head is taken by value, so callers can pass a braced list or a temporary and get a new vector
// back.
Bytes join(Bytes head, const Bytes& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// count bytes 0, 1, 2, ... wrapping at 256
Bytes counting(std::size_t count) {
    Bytes bytes(count);
    for (std::size_t index = 0; index < count; ++index) bytes[index] = static_cast<std::uint8_t>(index);
    return bytes;
}

// Sends a copy of the command from a fresh ControlCentre and returns exactly the bytes it queued.
// An empty result means send refused the command, which is how the size test below sees "nothing
// sent".
template <class C>
Bytes sent(const C& command) {
    ControlCentre centre;
    const auto owned = std::make_unique<C>(command);
    if (!centre.send(owned, 1)) return {};
    return takeOutgoing(centre);
}

// Dispatches one message to a fresh ControlCentre that handles only type C. The result is non-null
// only if dispatch called the handler before returning; a message that is dropped yields null.
template <class C>
std::unique_ptr<C> received(const Bytes& message) {
    ControlCentre centre;
    std::unique_ptr<C> result;
    centre.setHandler<C>([&](std::unique_ptr<C>&& command) { result = std::move(command); });
    centre.dispatch(message.data(), static_cast<std::uint32_t>(message.size()));
    return result;
}

// One table row: send encodes the filled command; receiveAndSendAgain decodes bytes and encodes
// the result again. Both must give bytes exactly.
struct Case {
    const char* name;
    std::function<Bytes()> send;
    std::function<Bytes()> receiveAndSendAgain;
    Bytes bytes;
};

// Each lambda captures its own copy of the filled command and of bytes, so rows share no state. A
// failed decode turns into empty bytes, which never equals a table row.
template <class C>
Case row(const char* name, Mode kind, std::function<void(C&)> fill, Bytes bytes) {
    C command(kind);
    fill(command);
    return {name, [command] { return sent(command); },
            [bytes] {
                const auto decoded = received<C>(bytes);
                return decoded ? sent(*decoded) : Bytes{};
            },
            bytes};
}

// Fill function for rows that keep every field at its default.
template <class C>
void nothing(C&) {}

// An ERROR answer: the request's kind as inner kind, this code and detail.
template <class C>
std::function<void(C&)> error(std::uint8_t code, Mode innerKind, std::function<void(C&)> body = nothing<C>) {
    // Captures by value, so the returned function stays valid after the call that made it has
    // returned. body runs last, to fill the fields of the answer being refused.
    return [=](C& command) {
        command.errorCode = code;
        command.innerKind = innerKind;
        command.errorDetail = {0xDE, 0xAD, 0xBE, 0xEF};
        body(command);
    };
}

// Sixteen bytes, the size of serialNumber, so the copy fills it exactly.
const Bytes serial = {'Q', 'V', '2', '-', '0', '0', '1', '2', '3', '4', '5', '6', '7', '8', 'A', 'B'};

// In every row, the first byte gives the kind (GET 0x02, SET 0x42, RESPONSE 0x82, ERROR 0xC2) and
// the next two give the command, high byte first. Multi-byte fields are also high byte first:
// 99999 goes out as 00 01 86 9F. An ERROR body starts with the error code, then the request's kind
// as one byte (0x00 for GET, 0x02 for RESPONSE), then the four detail bytes, then that kind's
// body, if it has one. Fields that a kind does not carry are left out even when set.
std::vector<Case> cases() {
    return {
        row<SoftwareVersionCommand>("SoftwareVersion GET", Mode::GET, nothing<SoftwareVersionCommand>,
                                    {0x02, 0x00, 0x03}),
        row<SoftwareVersionCommand>("SoftwareVersion GET carries no version even when one is set", Mode::GET,
                                    [](auto& c) { c.major = 3; },
                                    {0x02, 0x00, 0x03}),
        row<SoftwareVersionCommand>("SoftwareVersion RESPONSE 3.49.0", Mode::RESPONSE,
                                    [](auto& c) {
                                        // The body is the three version bytes (49 is 0x31),
                                        // followed by reserved as two bytes, 0x12 0x34.
                                        c.major = 3;
                                        c.minor = 49;
                                        c.patch = 0;
                                        c.reserved = 0x1234;
                                    },
                                    {0x82, 0x00, 0x03,
                                     0x03, 0x31, 0x00,  // major, minor, patch
                                     0x12, 0x34}),      // further field
        row<SoftwareResetCommand>("SoftwareReset SET", Mode::SET, nothing<SoftwareResetCommand>, {0x42, 0x00, 0x05}),
        row<SoftwareResetCommand>("SoftwareReset RESPONSE", Mode::RESPONSE, nothing<SoftwareResetCommand>,
                                  {0x82, 0x00, 0x05}),
        row<SerialNumberCommand>("SerialNumber GET", Mode::GET, nothing<SerialNumberCommand>, {0x02, 0x00, 0x11}),
        row<SerialNumberCommand>("SerialNumber RESPONSE", Mode::RESPONSE,
                                 [](auto& c) { std::copy(serial.begin(), serial.end(), c.serialNumber.begin()); },
                                 join({0x82, 0x00, 0x11}, serial)),
        row<SoftwareResetToBootloaderCommand>("SoftwareResetToBootloader SET", Mode::SET,
                                              nothing<SoftwareResetToBootloaderCommand>, {0x42, 0x00, 0x13}),
        row<ProductTypeCommand>("ProductType GET", Mode::GET, nothing<ProductTypeCommand>, {0x02, 0x00, 0x14}),
        row<ProductTypeCommand>("ProductType RESPONSE 152", Mode::RESPONSE,
                                [](auto& c) { c.productType = ProductTypeId::OSTREL_2_CONTROL_POD; },
                                {0x82, 0x00, 0x14, 0x00, 0x98, 0x00, 0x00, 0x00, 0x00}),
        row<ProductTypeCommand>("ProductType RESPONSE 161 with both further fields", Mode::RESPONSE,
                                [](auto& c) {
                                    // reserved1 and reserved2 follow the product type as two-byte
                                    // fields: 01 02, then 03 04.
                                    c.productType = ProductTypeId::TALVIK_BLUETOOTH_LE_GATEWAY;
                                    c.reserved1 = 0x0102;
                                    c.reserved2 = 0x0304;
                                },
                                {0x82, 0x00, 0x14,
                                 0x00, 0xA1,   // product type
                                 0x01, 0x02,   // first further field
                                 0x03, 0x04}), // second further field
        row<ProductTypeCommand>("ProductType ERROR UNAUTHORISED to a GET", Mode::ERROR,
                                error<ProductTypeCommand>(4, Mode::GET),
                                {0xC2, 0x00, 0x14, 0x04, 0x00, 0xDE, 0xAD, 0xBE, 0xEF}),
        row<ProductTypeCommand>("ProductType ERROR to a RESPONSE carries the answer's body", Mode::ERROR,
                                error<ProductTypeCommand>(8, Mode::RESPONSE,
                                                          [](auto& c) { c.productType = ProductTypeId{0x1234}; }),
                                {0xC2, 0x00, 0x14,
                                 0x08, 0x02, 0xDE, 0xAD, 0xBE, 0xEF,  // error header
                                 0x12, 0x34, 0x00, 0x00, 0x00, 0x00}),
        row<HardwareVersionCommand>("HardwareVersion RESPONSE 7", Mode::RESPONSE,
                                    [](auto& c) { c.hardwareRevision = 7; }, {0x82, 0x00, 0x23, 0x07}),
        row<UserVerificationCodeCommand>("UserVerificationCode RESPONSE 99999", Mode::RESPONSE,
                                         [](auto& c) { c.userVerificationCode = 99999; },
                                         {0x82, 0x00, 0x38, 0x00, 0x01, 0x86, 0x9F}),
        row<FilePut>("FilePut GET of file 11000", Mode::GET,
                     [](auto& c) {
                         // The row name gives file 11000, sent as 0x2A 0xF8. A GET carries only
                         // the file id, so offset 99 does not appear in the bytes.
                         c.fileId = quorvel::FileId::CONTROL_POD_FIRMWARE;
                         c.offset = 99;  // not part of a GET
                     },
                     {0x02, 0x00, 0x4E, 0x2A, 0xF8}),
        row<FilePut>("FilePut SET of 1024 bytes at 1024 of file 11000", Mode::SET,
                     [](auto& c) {
                         // data is sized to 1024 before the copy, because std::copy writes into
                         // existing elements. The message is the three header bytes, then file id
                         // 2, offset 4 (1024 is 00 00 04 00), data length 2 (04 00), then the 1024
                         // data bytes.
                         c.fileId = quorvel::FileId::CONTROL_POD_FIRMWARE;
                         c.offset = 1024;
                         c.data.assign(1024, 0);
                         const Bytes chunk = counting(1024);
                         std::copy(chunk.begin(), chunk.end(), c.data.begin());
                     },
                     join({0x42, 0x00, 0x4E,
                           0x2A, 0xF8,              // file id
                           0x00, 0x00, 0x04, 0x00,  // offset
                           0x04, 0x00},             // data length
                          counting(1024))),
        row<FilePut>("FilePut RESPONSE with the device's offset of file 11081", Mode::RESPONSE,
                     [](auto& c) {
                         // 11081 is 0x2B49 and 0x12345 is 00 01 23 45. A RESPONSE still sends a
                         // data length, here 00 00.
                         c.fileId = quorvel::FileId::TALVIK_CPUAPP_FIRMWARE;
                         c.offset = 0x12345;
                     },
                     {0x82, 0x00, 0x4E, 0x2B, 0x49, 0x00, 0x01, 0x23, 0x45, 0x00, 0x00}),
        row<FilePut>("FilePut SET closing file 11082 with no data", Mode::SET,
                     [](auto& c) {
                         // A SET with empty data still sends the two zero length bytes, after
                         // offset 00 AB CD EF.
                         c.fileId = quorvel::FileId::TALVIK_CPUNET_FIRMWARE;
                         c.offset = 0x00ABCDEF;
                     },
                     {0x42, 0x00, 0x4E, 0x2B, 0x4A, 0x00, 0xAB, 0xCD, 0xEF, 0x00, 0x00}),
        row<UserLogin>("UserLogin SET with a 32-byte answer", Mode::SET,
                       [](auto& c) {
                           // This command's data length is a single byte, so 32 goes out as 0x20.
                           c.sessionId = 7;
                           c.user = 1;
                           const Bytes answer = counting(32);
                           c.data.assign(answer.begin(), answer.end());
                       },
                       join({0x42, 0x00, 0x50,
                             0x07,   // session id
                             0x01,   // user
                             0x20},  // data length
                            counting(32))),
        row<UserLogin>("UserLogin RESPONSE", Mode::RESPONSE,
                       [](auto& c) {
                           // With no data the RESPONSE ends with a zero length byte.
                           c.sessionId = 7;
                           c.user = 1;
                       },
                       {0x82, 0x00, 0x50, 0x07, 0x01, 0x00}),
        row<UserLogin>("UserLogin GET is empty", Mode::GET, [](auto& c) { c.user = 1; }, {0x02, 0x00, 0x50}),
        row<UserLoginSession>("UserLoginSession GET for SHA-256", Mode::GET,
                              [](auto& c) { c.hashAlgorithm = 1; }, {0x02, 0x00, 0x51, 0x01}),
        row<UserLoginSession>("UserLoginSession RESPONSE with a challenge", Mode::RESPONSE,
                              [](auto& c) {
                                  // The challenge follows a one-byte length of 0x04.
                                  c.hashAlgorithm = 1;
                                  c.sessionId = 9;
                                  c.data.assign({0xA0, 0xB1, 0xC2, 0xD3});
                              },
                              {0x82, 0x00, 0x51, 0x01, 0x09, 0x04, 0xA0, 0xB1, 0xC2, 0xD3}),
        row<UserLoginSession>("UserLoginSession SET is empty", Mode::SET, [](auto& c) { c.hashAlgorithm = 1; },
                              {0x42, 0x00, 0x51}),
        row<UserLoginStatusCommand>("UserLoginStatus GET", Mode::GET, nothing<UserLoginStatusCommand>,
                                    {0x02, 0x00, 0x52}),
        row<UserLoginStatusCommand>("UserLoginStatus RESPONSE", Mode::RESPONSE,
                                    [](auto& c) {
                                        // The body is three single-byte fields, in the order set
                                        // here.
                                        c.hashAlgorithm = 1;
                                        c.loggedInUsers = 0x02;
                                        c.reserved = 0x80;
                                    },
                                    {0x82, 0x00, 0x52, 0x01, 0x02, 0x80}),
        row<UserLogoutCommand>("UserLogout SET of the operator", Mode::SET, [](auto& c) { c.users = 1 << 1; },
                               {0x42, 0x00, 0x53, 0x02}),
        row<UserLogoutCommand>("UserLogout RESPONSE", Mode::RESPONSE,
                               [](auto& c) {
                                   // The RESPONSE sends users and then reserved, one byte each; a
                                   // SET sends only users, and a GET sends neither.
                                   c.users = 0x02;
                                   c.reserved = 0x05;
                               },
                               {0x82, 0x00, 0x53, 0x02, 0x05}),
        row<UserLogoutCommand>("UserLogout GET is empty", Mode::GET, [](auto& c) { c.users = 2; },
                               {0x02, 0x00, 0x53}),
        row<StoreUserSettingsRecordCommand>("StoreUserSettingsRecord GET 3.49.0", Mode::GET,
                                            [](auto& c) {
                                                // A GET sends only the version, so supported does
                                                // not appear.
                                                c.major = 3;
                                                c.minor = 49;
                                                c.supported = true;  // not part of a GET
                                            },
                                            {0x02, 0x00, 0x69, 0x03, 0x31, 0x00}),
        row<StoreUserSettingsRecordCommand>("StoreUserSettingsRecord SET 1.2.3", Mode::SET,
                                            [](auto& c) {
                                                // A SET sends the same three version bytes and
                                                // nothing more.
                                                c.major = 1;
                                                c.minor = 2;
                                                c.patch = 3;
                                            },
                                            {0x42, 0x00, 0x69, 0x01, 0x02, 0x03}),
        row<StoreUserSettingsRecordCommand>("StoreUserSettingsRecord RESPONSE stored", Mode::RESPONSE,
                                            [](auto& c) {
                                                // A true bool goes out as 0x01, between the version
                                                // and the status.
                                                c.major = 3;
                                                c.minor = 49;
                                                c.supported = true;
                                                c.status = 2;
                                            },
                                            {0x82, 0x00, 0x69,
                                             0x03, 0x31, 0x00,  // version
                                             0x01,              // supported
                                             0x02}),            // status
        row<ProductModelCommand>("ProductModel GET", Mode::GET, nothing<ProductModelCommand>, {0x02, 0x00, 0x6E}),
        row<ProductModelCommand>("ProductModel RESPONSE 2", Mode::RESPONSE, [](auto& c) { c.productModel = 2; },
                                 {0x82, 0x00, 0x6E, 0x02}),
        row<UpgradeableComponentValidityCommand>("UpgradeableComponentValidity RESPONSE", Mode::RESPONSE,
                                                 [](auto& c) {
                                                     // Two four-byte fields, high byte first: 00 00 00 03
                                                     // and 80 00 00 0F.
                                                     c.complete = true;
                                                     c.validFlags = 0x00000003;
                                                     c.validMask = 0x8000000F;
                                                 },
                                                 {0x82, 0x00, 0x6F,
                                                  0x01,                    // complete
                                                  0x00, 0x00, 0x00, 0x03,  // valid flags
                                                  0x80, 0x00, 0x00, 0x0F}),  // valid mask
        row<IndicateFirmwareUpgradeCommand>("IndicateFirmwareUpgrade SET true", Mode::SET,
                                            [](auto& c) {
                                                // A SET sends only indicate, one byte.
                                                c.indicate = true;
                                                c.indicationState = true;  // not part of a SET
                                            },
                                            {0x42, 0x00, 0x72, 0x01}),
        row<IndicateFirmwareUpgradeCommand>("IndicateFirmwareUpgrade RESPONSE", Mode::RESPONSE,
                                            [](auto& c) {
                                                // A RESPONSE body has three one-byte fields, of
                                                // which this row sets two.
                                                c.upgradePossible = true;
                                                c.indicationState = true;
                                            },
                                            {0x82, 0x00, 0x72, 0x00, 0x01, 0x01}),
        row<IndicateFirmwareUpgradeCommand>("IndicateFirmwareUpgrade GET is empty", Mode::GET,
                                            nothing<IndicateFirmwareUpgradeCommand>, {0x02, 0x00, 0x72}),
    };
}

// Each row is checked both ways, so an encode fault that decode mirrors would still show in the
// send check.
TEST(CommandSetTest, EveryCommandSendsAndReceivesAsItsBytes) {
    for (const Case& c : cases()) {
        EXPECT_EQ(c.send(), c.bytes) << c.name;
        EXPECT_EQ(c.receiveAndSendAgain(), c.bytes) << c.name;
    }
}

// 0x7F is taken as true. Sending that command again would give 0x01, as the table shows for true,
// so this byte does not survive a round trip.
TEST(CommandSetTest, BoolReadsAnyNonZeroByteAsTrue) {
    const auto record = received<StoreUserSettingsRecordCommand>({0x82, 0x00, 0x69, 0x03, 0x31, 0x00, 0x7F, 0x02});
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->supported);
    EXPECT_EQ(record->status, 2);
}

// Each prefix from 3 to 8 bytes, including the bare three-byte header, must be dropped. One extra
// byte at the end is ignored, and every field before it still decodes.
TEST(CommandSetTest, BodyCutShortAtAnyPointIsDroppedAndOneByteMoreIsIgnored) {
    const Bytes response = {0x82, 0x00, 0x14, 0x00, 0x98, 0x00, 0x01, 0x00, 0x02};
    for (std::size_t length = 3; length < response.size(); ++length) {
        EXPECT_FALSE(received<ProductTypeCommand>(Bytes(response.begin(), response.begin() + length))) << length;
    }
    const auto longer = received<ProductTypeCommand>(join(response, {0xEE}));
    ASSERT_TRUE(longer);
    EXPECT_EQ(longer->productType, ProductTypeId::OSTREL_2_CONTROL_POD);
    EXPECT_EQ(longer->reserved2, 2);
}

// The length byte 0x20 says 32 bytes follow; with 31 the message is dropped, and one more byte
// makes it whole.
TEST(CommandSetTest, VectorShorterThanItsLengthIsDropped) {
    // a challenge announced as 32 bytes of which 31 arrived
    const Bytes message = join({0x82, 0x00, 0x51, 0x01, 0x09, 0x20}, counting(31));
    EXPECT_FALSE(received<UserLoginSession>(message));
    EXPECT_TRUE(received<UserLoginSession>(join(message, {0x1F})));
}

TEST(CommandSetTest, ErrorWithoutBodyStillReachesItsHandler) {
    // An ERROR with code 8, inner kind GET, zero detail and no SerialNumber body still reaches the
    // handler, and serialNumber stays all zeros.
    const auto answer = received<SerialNumberCommand>({0xC2, 0x00, 0x11, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->kind, Mode::ERROR);
    EXPECT_EQ(answer->errorCode, 8);
    EXPECT_EQ(answer->serialNumber, (std::array<std::uint8_t, 16>{}));
}

// A vector longer than its length field can state is refused whole instead of
// leaving with its length cut short.
TEST(CommandSetTest, VectorTooLongForItsLengthFieldIsNotSent) {
    // the size of what a command with a vector of this many bytes sends
    const auto sentSize = [](auto command, std::size_t vectorSize) {
        // command is taken by value, so each call fills its own copy. A refused send yields empty
        // bytes, so the size is 0.
        command.data.assign(vectorSize, 0x5A);
        return sent(command).size();
    };
    // Expected sizes: 3 header bytes, then file id 2, offset 4, length 2 and the data for FilePut,
    // or session id 1, user 1, length 1 and the data for UserLogin. 65535 and 255 are the largest
    // values those length fields can hold.
    struct Case {
        const char* name;
        std::size_t sentSize;
        std::size_t expected;  // 0: nothing sent
    } cases[] = {
        {"file chunk of 65535 bytes fits", sentSize(FilePut(Mode::SET), 65535), 3 + 2 + 4 + 2 + 65535},
        {"file chunk of 65536 bytes does not", sentSize(FilePut(Mode::SET), 65536), 0},
        {"login answer of 255 bytes fits", sentSize(UserLogin(Mode::SET), 255), 3 + 2 + 1 + 255},
        {"login answer of 256 bytes does not", sentSize(UserLogin(Mode::SET), 256), 0},
        {"an oversized vector in a kind without it is no problem", sentSize(FilePut(Mode::GET), 70000), 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.sentSize, c.expected) << c.name;
    }

    // A refused send must also leave nothing queued under the id it was sent with, not only return
    // false.
    ControlCentre centre;
    auto put = std::make_unique<FilePut>(Mode::SET);
    put->data.assign(65536, 0);
    EXPECT_FALSE(centre.send(put, 1));
    EXPECT_EQ(centre.queued(1), 0u);
}

}  // namespace
}  // namespace vesk::zephon::control
