#pragma once

#include <QString>

namespace kelo {

// The detector models, one row each: enumerator and value, display name (shown
// to the user and used as the catalogue's manifest key), catalogue product key
// (empty where the catalogue has none) and speculative product key (nullptr
// where there is none). This list is the one place where these facts are
// written; the enumeration and every name lookup are made from it.
//
// Rows 13 to 15 share one display name and key, and so do rows 24 and 25. The
// key of row 12 is its display text, blank and capitals included, as the
// catalogue knows it.
#define KELO_DETECTOR_TYPES(ROW)                                                             \
    ROW(NONE, 0, "None", "", nullptr)                                                        \
    ROW(RKS3030, 1, "RKS 3030", "rks3030", nullptr)                                          \
    ROW(RKS3030B, 2, "RKS 3030 B", "rks3030b", nullptr)                                      \
    ROW(CORDEL_MODEL_1, 3, "TELMAR 340", "telmar340", "speculativeTelmar340")                \
    ROW(CORDEL_MODEL_2, 4, "TELMAR 440", "telmar440", "speculativeTelmar440")                \
    ROW(CORDEL_MODEL_3, 5, "TELMAR 540", "telmar540", "speculativeTelmar540")                \
    ROW(KORVEX600, 6, "KORVEX 600", "korvex600", "speculativeKorvex600")                     \
    ROW(KORVEX800, 7, "KORVEX 800", "korvex800", "speculativeKorvex800")                     \
    ROW(BRNMR_MODEL_1, 8, "BRNMR MODEL 1", "", nullptr)                                      \
    ROW(BRNMR_MODEL_2, 9, "BRNMR MODEL 2", "", nullptr)                                      \
    ROW(CALVEX, 10, "PELTRIX", "peltrix1000", nullptr)                                       \
    ROW(TRM7000, 11, "TRM 7000", "trm7000", nullptr)                                         \
    ROW(TAVO, 12, "TRV 6000", "TRV 6000", nullptr)                                           \
    ROW(BRNK, 13, "RDX-10", "rdx10", nullptr)                                                \
    ROW(BRNK_CB_NO_APP, 14, "RDX-10", "rdx10", nullptr)                                      \
    ROW(BRNK_UIM_NO_APP, 15, "RDX-10", "rdx10", nullptr)                                     \
    ROW(OSTREL2_CORRAN, 16, "KORVEX 700/900 CORRAN", "korvex700900_corran", nullptr)         \
    ROW(OSTREL2_MODEL_1, 17, "KORVEX 700", "korvex700", nullptr)                             \
    ROW(OSTREL2_MODEL_2, 18, "KORVEX 900", "korvex900", nullptr)                             \
    ROW(CALTOR_CORRAN, 19, "VORSAK CORRAN", "", nullptr)                                     \
    ROW(CALTOR_MODEL_1, 20, "VORSAK", "", nullptr)                                           \
    ROW(BREVIK_CORRAN, 21, "Z-CALDER PRO CORRAN", "z-calder_pro_corran", nullptr)            \
    ROW(BREVIK_MODEL_1, 22, "Z-CALDER PRO", "z-calder_pro", nullptr)                         \
    ROW(BREVIK_MODEL_2, 23, "Z-CALDER PRO 2", "z-calder_pro_2", nullptr)                     \
    ROW(SKELDER, 24, "KD5", "kd5", nullptr)                                                  \
    ROW(SKELDER_MD_BL, 25, "KD5", "kd5", nullptr)                                            \
    ROW(LP09_MODEL_1, 26, "LP09 MODEL 1", "", nullptr)                                       \
    ROW(MRLO, 27, "MRLO", "mrlo", nullptr)

// A detector model. Values travel as plain ints (catalogue entries, record
// files, identities), so this is an unscoped enumeration that converts to int;
// the name lookups take any int and treat values outside 0 to 27 as invalid.
enum DetectorType : int {
#define KELO_DETECTOR_TYPE_ENUMERATOR(name, value, display, key, speculative) name = value,
    KELO_DETECTOR_TYPES(KELO_DETECTOR_TYPE_ENUMERATOR)
#undef KELO_DETECTOR_TYPE_ENUMERATOR
};

// The enumerator name ("OSTREL2_MODEL_1"); "?INVALID?" outside 0 to 27.
const char* detectorTypeEnumName(int type);

// The display name ("KORVEX 700"); "Invalid Detector Type" outside 0 to 27.
const char* detectorTypeName(int type);

// The catalogue product key ("korvex700"); empty for types without one and
// outside 0 to 27. For NONE it logs "Detector type NONE selected" first.
QString productKey(int type);

// The speculative product key of types 3 to 7; for every other type the
// product key of NONE (empty, with its debug message).
QString speculativeProductKey(int type);

// True when a detector record name is empty or contains "speculative"
// (case-sensitive), i.e. the model was assumed rather than reported.
bool isSpeculativeProductKey(const QString& key);

}  // namespace kelo
