/*
 * Orders two component version maps by walking the keys 0 to 13.
 */
#include "kelo/core/ComponentVersionMap.h"

namespace kelo {

int compareComponentVersions(const ComponentVersionMap& a, const ComponentVersionMap& b) {
    constexpr int FirstOrderedKey = 0;
    constexpr int LastOrderedKey = 13;
    for (int key = FirstOrderedKey; key <= LastOrderedKey; ++key) {
        const auto inA = a.constFind(key);
        const auto inB = b.constFind(key);
        const bool aHolds = inA != a.constEnd();
        const bool bHolds = inB != b.constEnd();
        // Example: a = {8: 1.0}, b = {8: 1.0, 10: 2.0}. Key 8 is equal, and key 10 is held only by
        // b, so the result is -1.
        if (aHolds != bHolds) return aHolds ? 1 : -1;
        if (!aHolds) continue;
        // Only operator< on Version is used, so two versions that neither orders before the other
        // count as equal and the walk goes on.
        if (*inB < *inA) return 1;
        if (*inA < *inB) return -1;
    }
    return 0;
}

}  // namespace kelo
