#include "kelo/core/DetectorType.h"

#include <QDebug>

#include <array>

namespace kelo {

namespace {

struct DetectorTypeRow {
    const char* enumName;
    const char* displayName;
    const char* productKey;
    const char* speculativeKey;
};

#define KELO_DETECTOR_TYPE_ROW(name, value, display, key, speculative) {#name, display, key, speculative},
constexpr DetectorTypeRow Rows[] = {KELO_DETECTOR_TYPES(KELO_DETECTOR_TYPE_ROW)};
#undef KELO_DETECTOR_TYPE_ROW

// The rows must stand at the index of their value for the lookups below.
#define KELO_DETECTOR_TYPE_VALUE(name, value, display, key, speculative) value,
constexpr int Values[] = {KELO_DETECTOR_TYPES(KELO_DETECTOR_TYPE_VALUE)};
#undef KELO_DETECTOR_TYPE_VALUE
constexpr bool numberedFromZeroWithoutGaps() {
    for (std::size_t index = 0; index < std::size(Values); ++index) {
        if (Values[index] != static_cast<int>(index)) return false;
    }
    return true;
}
static_assert(numberedFromZeroWithoutGaps(), "detector types must be listed in order from 0");
static_assert(std::size(Rows) == 28, "detector types run from 0 to 27");

// The row of a type, or nullptr when the type is outside the table. The
// comparison is unsigned so that negative values fall outside too.
const DetectorTypeRow* rowOf(int type) {
    if (static_cast<unsigned>(type) >= std::size(Rows)) return nullptr;
    return &Rows[type];
}

}  // namespace

const char* detectorTypeEnumName(int type) {
    const DetectorTypeRow* row = rowOf(type);
    return row != nullptr ? row->enumName : "?INVALID?";
}

const char* detectorTypeName(int type) {
    const DetectorTypeRow* row = rowOf(type);
    return row != nullptr ? row->displayName : "Invalid Detector Type";
}

QString productKey(int type) {
    if (type == NONE) qDebug() << "Detector type NONE selected";
    const DetectorTypeRow* row = rowOf(type);
    return row != nullptr ? QString::fromLatin1(row->productKey) : QString();
}

QString speculativeProductKey(int type) {
    const DetectorTypeRow* row = rowOf(type);
    if (row == nullptr || row->speculativeKey == nullptr) return productKey(NONE);
    return QString::fromLatin1(row->speculativeKey);
}

bool isSpeculativeProductKey(const QString& key) {
    return key.isEmpty() || key.contains(QLatin1String("speculative"), Qt::CaseSensitive);
}

}  // namespace kelo
