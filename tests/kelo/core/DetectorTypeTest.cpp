/*
 * Checks the lookups from detector type number to enum name, display name, product key and
 * speculative product key. It also checks the test for whether a key is speculative. Numbers
 * outside the known set map to "?INVALID?" and "Invalid Detector Type" with an empty key. The only
 * log output is the debug line for NONE, which is also written when a speculative key lookup finds
 * none.
 */
#include "kelo/core/DetectorType.h"

#include <gtest/gtest.h>

#include "fixtures/LogCapture.h"

namespace kelo {
namespace {

// The exact text written when a product key lookup ends at NONE.
const QString NoneSelected = QStringLiteral("Detector type NONE selected");

TEST(DetectorTypeTest, NamesAndKeys) {
    struct Case {
        int type;
        const char* enumName;
        const char* displayName;
        const char* productKey;
    } cases[] = {
        {1, "RKS3030", "RKS 3030", "rks3030"},
        {8, "BRNMR_MODEL_1", "BRNMR MODEL 1", ""},
        {10, "CALVEX", "PELTRIX", "peltrix1000"},
        {12, "TAVO", "TRV 6000", "TRV 6000"},
        {14, "BRNK_CB_NO_APP", "RDX-10", "rdx10"},
        {16, "OSTREL2_CORRAN", "KORVEX 700/900 CORRAN", "korvex700900_corran"},
        {17, "OSTREL2_MODEL_1", "KORVEX 700", "korvex700"},
        {18, "OSTREL2_MODEL_2", "KORVEX 900", "korvex900"},
        {19, "CALTOR_CORRAN", "VORSAK CORRAN", ""},
        {21, "BREVIK_CORRAN", "Z-CALDER PRO CORRAN", "z-calder_pro_corran"},
        {25, "SKELDER_MD_BL", "KD5", "kd5"},
        {26, "LP09_MODEL_1", "LP09 MODEL 1", ""},
        {27, "MRLO", "MRLO", "mrlo"},
        {28, "?INVALID?", "Invalid Detector Type", ""},
        {-1, "?INVALID?", "Invalid Detector Type", ""},
        {1000, "?INVALID?", "Invalid Detector Type", ""},
    };
    // One capture spans every case. No case may log, including invalid numbers and types whose
    // product key is empty, such as 8, 19 and 26.
    test::LogCapture log;
    for (const auto& c : cases) {
        EXPECT_STREQ(detectorTypeEnumName(c.type), c.enumName) << c.type;
        EXPECT_STREQ(detectorTypeName(c.type), c.displayName) << c.type;
        EXPECT_EQ(productKey(c.type), QString::fromLatin1(c.productKey)) << c.type;
    }
    EXPECT_TRUE(log.messages().isEmpty()) << "only NONE logs";
}

TEST(DetectorTypeTest, NoneHasNamesButNoKeyAndSaysSo) {
    EXPECT_STREQ(detectorTypeEnumName(NONE), "NONE");
    EXPECT_STREQ(detectorTypeName(NONE), "None");
    // Capture starts after the name lookups, so only the product key lookup is checked for the
    // NONE message.
    test::LogCapture log;
    EXPECT_TRUE(productKey(NONE).isEmpty());
    EXPECT_EQ(log.texts(), QStringList{NoneSelected});
    EXPECT_EQ(log.messages().front().type, QtDebugMsg);
}

TEST(DetectorTypeTest, SpeculativeKeys) {
    struct Case {
        int type;
        const char* key;
        bool logsNone;
    } cases[] = {
        {3, "speculativeTelmar340", false},
        {4, "speculativeTelmar440", false},
        {5, "speculativeTelmar540", false},
        {6, "speculativeKorvex600", false},
        {7, "speculativeKorvex800", false},
        {2, "", true},
        {17, "", true},
        {0, "", true},
        {28, "", true},
    };
    for (const auto& c : cases) {
        // A fresh capture for each case keeps the counts separate.
        test::LogCapture log;
        EXPECT_EQ(speculativeProductKey(c.type), QString::fromLatin1(c.key)) << c.type;
        // Types 3 to 7 have speculative keys and log nothing. Types 2, 17, 0 and 28 give an empty
        // key and log the NONE line exactly once and nothing else.
        EXPECT_EQ(log.count(NoneSelected), c.logsNone ? 1 : 0) << c.type;
        EXPECT_EQ(log.messages().size(), c.logsNone ? 1 : 0) << c.type;
    }
}

TEST(DetectorTypeTest, SpeculativeRecordNames) {
    struct Case {
        const char* key;
        bool speculative;
    } cases[] = {
        {"", true},
        {"speculativeKorvex700", true},
        {"korvex700speculative", true},
        {"a speculative guess", true},
        {"korvex700", false},
        {"Speculativekorvex700", false},
        {"SPECULATIVE", false},
    };
    // The cases require a match on lowercase "speculative" anywhere in the key. Capitalised forms
    // do not match, and the empty string counts as speculative.
    for (const auto& c : cases) {
        EXPECT_EQ(isSpeculativeProductKey(QString::fromLatin1(c.key)), c.speculative) << c.key;
    }
}

}  // namespace
}  // namespace kelo
