/*
 * Tests the parsers and builders of location strings for HID, tunnel, TCP client, serial and
 * MC_M2M connections. Each parser takes a ::-separated string and a record to fill, and returns
 * whether the string parsed. On some rejections it logs one debug line. expectRejected runs a
 * table of rejections and checks both the false result and the exact debug output. A string with
 * another keyword is refused without a line, except where a parser checks the field count first.
 */
#include <gtest/gtest.h>

#include "fixtures/LogCapture.h"
#include "kelo/device/HidLocation.h"
#include "kelo/device/McM2mLocation.h"
#include "kelo/device/SerialLocation.h"
#include "kelo/device/TcpClientLocation.h"
#include "kelo/device/TunnelLocation.h"

namespace kelo {
namespace {

using test::LogCapture;

// One row per location: whether it parses, and the debug line it logs ("" for none).
struct Rejection {
    // The text given to the parser.
    const char* location;
    // The exact debug line expected; an empty string means no line at all.
    const char* message;
};

// Each location is rejected with exactly its debug line, or with none.
template <typename Record, std::size_t N>
void expectRejected(bool (*parse)(const QString&, Record&), const Rejection (&cases)[N]) {
    for (const Rejection& c : cases) {
        LogCapture log;
        Record record;
        EXPECT_FALSE(parse(QString::fromLatin1(c.location), record)) << c.location;
        const QStringList expected =
            *c.message ? QStringList{QString::fromLatin1(c.message)} : QStringList{};
        EXPECT_EQ(log.texts(QtDebugMsg), expected) << c.location;
    }
}

TEST(HidLocationTest, ReadsIdsWithOrWithoutHexPrefix) {
    // Ids parse with or without 0x and in either letter case, both as hexadecimal. The
    // Windows-style path keeps its backslashes.
    for (const char* text : {"HID::0x0001::0x10a7::\\\\?\\hid#vid_0001", "HID::0001::10A7::\\\\?\\hid#vid_0001"}) {
        LogCapture log;
        HidLocation location;
        ASSERT_TRUE(parseHidLocation(QString::fromLatin1(text), location)) << text;
        EXPECT_EQ(location.vendorId, 0x0001);
        EXPECT_EQ(location.productId, 0x10A7);
        EXPECT_EQ(location.path, QStringLiteral("\\\\?\\hid#vid_0001"));
        EXPECT_TRUE(log.texts().isEmpty());
    }
}

TEST(HidLocationTest, EmptyPathIsStillAPath) {
    HidLocation location;
    // Nothing after the last :: still parses, leaving an empty path.
    EXPECT_TRUE(parseHidLocation(QStringLiteral("HID::0x1::0x2::"), location));
    EXPECT_TRUE(location.path.isEmpty());
}

TEST(HidLocationTest, RejectsWithItsDebugLine) {
    // An id over 0xFFFF, a negative id or an empty id fails conversion. Too few or too many fields
    // give the invalid-information line, as does a path that contains ::. A lowercase keyword, a
    // tunnel string and an empty string are refused silently.
    const Rejection cases[] = {
        {"HID::0x10000::0x10a7::P", "Cannot convert VID string to quint16."},
        {"HID::-1::0x10a7::P", "Cannot convert VID string to quint16."},
        {"HID::::0x10a7::P", "Cannot convert VID string to quint16."},
        {"HID::0x0001::0x1g::P", "Cannot convert PID string to quint16."},
        {"HID::0x0001::0x10a7", "HID detector location information is Invalid"},
        {"HID::0x0001::0x10a7::/dev::x", "HID detector location information is Invalid"},
        {"HID", "HID detector location information is Invalid"},
        {"hid::0x0001::0x10a7::P", ""},
        {"TNLV3::1::OUT::0::HID::0x0001::0x10a7::P", ""},
        {"", ""},
    };
    expectRejected(parseHidLocation, cases);
}

TEST(HidLocationTest, BuiltLocationsUseFourLowerCaseDigitsAndParseBack) {
    // makeHidLocation pads both ids to four lowercase hex digits after 0x, and the result parses
    // back to the same ids.
    const QString text = makeHidLocation(0x0001, 0x10A7, QStringLiteral("/dev/hidraw0"));
    EXPECT_EQ(text, QStringLiteral("HID::0x0001::0x10a7::/dev/hidraw0"));
    EXPECT_EQ(makeHidLocation(0xABCD, 0x0002, QStringLiteral("p")), QStringLiteral("HID::0xabcd::0x0002::p"));
    HidLocation location;
    ASSERT_TRUE(parseHidLocation(text, location));
    EXPECT_EQ(location.productId, 0x10A7);
}

// The parent is everything after the first four fields, kept whole even when it is itself a tunnel
// or is only ::. OUT reads as facet 1 and IN as facet 0.
TEST(TunnelLocationTest, ReadsFieldsAndKeepsTheWholeParent) {
    struct Case {
        const char* location;
        quint16 tunnelPort;
        quint8 facet;
        quint16 forwardingPort;
        const char* parent;
    } cases[] = {
        {"TNLV3::1::OUT::0::HID::0x0001::0x10a7::P", 1, 1, 0, "HID::0x0001::0x10a7::P"},
        {"TNLV3::1::OUT::0::TNLV3::2::IN::3::HID::0x0001::0x10a7::P", 1, 1, 0,
         "TNLV3::2::IN::3::HID::0x0001::0x10a7::P"},
        {"TNLV3::65535::IN::65535::X", 65535, 0, 65535, "X"},
        {"TNLV3::1::OUT::0::::", 1, 1, 0, "::"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        TunnelLocation location;
        ASSERT_TRUE(parseTunnelLocation(QString::fromLatin1(c.location), location)) << c.location;
        EXPECT_EQ(location.tunnelPort, c.tunnelPort) << c.location;
        EXPECT_EQ(location.facet, c.facet) << c.location;
        EXPECT_EQ(location.forwardingPort, c.forwardingPort) << c.location;
        EXPECT_EQ(location.parentLocation, QString::fromLatin1(c.parent)) << c.location;
        EXPECT_TRUE(log.texts().isEmpty()) << c.location;
    }
}

// The Talvik prefix yields tunnel port 1, the OUT facet and forwarding port 0 in front of the
// parent.
TEST(TunnelLocationTest, TalvikPrefixMakesAnOutTunnelOnPortOne) {
    TunnelLocation location;
    ASSERT_TRUE(parseTunnelLocation(QLatin1String(TALVIK_TUNNEL_PREFIX) + QStringLiteral("HID::0x1::0x2::p"),
                                    location));
    EXPECT_EQ(location.tunnelPort, 1);
    EXPECT_EQ(location.facet, 1);
    EXPECT_EQ(location.forwardingPort, 0);
    EXPECT_EQ(location.parentLocation, QStringLiteral("HID::0x1::0x2::p"));
}

TEST(TunnelLocationTest, RejectsWithItsDebugLine) {
    // Ports must be decimal and fit 16 bits, and the facet must be OUT or IN in upper case. Three
    // fields log the invalid line. A missing or empty parent and a lowercase keyword are refused
    // without a line.
    const Rejection cases[] = {
        {"TNLV3::65536::OUT::0::X", "Invalid tunnel port information provided! \"65536\""},
        {"TNLV3::0x1::OUT::0::X", "Invalid tunnel port information provided! \"0x1\""},
        {"TNLV3::1::out::0::X", "Invalid facet information \"out\""},
        {"TNLV3::1::OUT::-1::X", "Invalid forwarding port information provided! \"-1\""},
        {"TNLV3::1::OUT", "Tunnel location information is Invalid"},
        {"TNLV3::1::OUT::0", ""},
        {"TNLV3::1::OUT::0::", ""},
        {"tnlv3::1::OUT::0::X", ""},
        {"HID::0x0001::0x10a7::P", ""},
    };
    expectRejected(parseTunnelLocation, cases);
}

TEST(TcpClientLocationTest, ReadsAddressAndPort) {
    TcpClientLocation location;
    ASSERT_TRUE(parseTcpClientLocation(QStringLiteral("TCP_CLIENT::192.168.1.2::8080"), location));
    EXPECT_EQ(location.address, 0xC0A80102u);
    EXPECT_EQ(location.port, 8080);
    ASSERT_TRUE(parseTcpClientLocation(QStringLiteral("TCP_CLIENT::255.0.00.009::0"), location));
    EXPECT_EQ(location.address, 0xFF000009u);
}

TEST(TcpClientLocationTest, RejectsWithItsDebugLine) {
    // An address needs four parts of at most 255 each, and the port must fit 16 bits. A missing
    // port logs the invalid line, while another keyword such as TCP is refused silently.
    const Rejection cases[] = {
        {"TCP_CLIENT::192.168.1.256::80", "Bad address supplied \"192.168.1.256\""},
        {"TCP_CLIENT::1.2.3::80", "Bad address supplied \"1.2.3\""},
        {"TCP_CLIENT::::80", "No address is provided! \"\""},
        {"TCP_CLIENT::1.2.3.4::65536", "Cannot convert Port string to quint16 \"65536\""},
        {"TCP_CLIENT::1.2.3.4", "TCP location information is Invalid"},
        {"TCP::1.2.3.4::80", ""},
    };
    expectRejected(parseTcpClientLocation, cases);
}

TEST(SerialLocationTest, ReadsIdsAndTexts) {
    SerialLocation location;
    // Both ids read as hex with or without 0x. The last two fields are kept as plain text.
    ASSERT_TRUE(parseSerialLocation(QStringLiteral("SRL::0x0001::10a8::COM3::115200"), location));
    EXPECT_EQ(location.vendorId, 1);
    EXPECT_EQ(location.productId, 0x10A8);
    EXPECT_EQ(location.firstText, QStringLiteral("COM3"));
    EXPECT_EQ(location.secondText, QStringLiteral("115200"));
}

TEST(SerialLocationTest, RejectsWithItsDebugLine) {
    // Four fields log the invalid line. A non-hex vendor id or a product id above 0xFFFF fails
    // conversion.
    const Rejection cases[] = {
        {"SRL::0x0001::10a8::COM3", "Serial detector location information is Invalid"},
        {"SRL::x::10a8::a::b", "Cannot convert VID string to quint16."},
        {"SRL::1::10000::a::b", "Cannot convert PID string to quint16."},
        {"HID::1::2::3::4", ""},
    };
    expectRejected(parseSerialLocation, cases);
}

TEST(McM2mLocationTest, ReadsUuidTextAndPort) {
    McM2mLocation location;
    // The device id parses as a UUID, the middle field is kept as text, and the last field becomes
    // a 16-bit port.
    ASSERT_TRUE(parseMcM2mLocation(
        QStringLiteral("MC_M2M::{67c8770b-44f1-410a-ab9a-f9b5446f13ee}::channel::4000"), location));
    EXPECT_EQ(location.deviceUuid, QUuid(QStringLiteral("{67c8770b-44f1-410a-ab9a-f9b5446f13ee}")));
    EXPECT_EQ(location.text, QStringLiteral("channel"));
    EXPECT_EQ(location.port, 4000);
}

TEST(McM2mLocationTest, ChecksTheFieldCountBeforeTheKeyword) {
    // The field count comes before the keyword: the four-field HID string is refused silently,
    // while the five-field tunnel string logs the MC_M2M invalid line. The nil UUID is rejected
    // like a malformed one, and a port of 70000 fails conversion.
    const Rejection cases[] = {
        {"HID::0x0001::0x10a7::P", ""},
        {"TNLV3::1::OUT::0::X", "MC_M2M detector location information is Invalid"},
        {"MC_M2M::not-a-uuid::t::1", "Invalid device UUID string."},
        {"MC_M2M::{00000000-0000-0000-0000-000000000000}::t::1", "Invalid device UUID string."},
        {"MC_M2M::{67c8770b-44f1-410a-ab9a-f9b5446f13ee}::t::70000",
         "Cannot convert port number string to quint16."},
    };
    expectRejected(parseMcM2mLocation, cases);
}

}  // namespace
}  // namespace kelo
