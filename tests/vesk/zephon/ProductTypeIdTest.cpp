/*
 * Checks productTypeName on sample ids: named ones, ids in gaps and ids past the end. It then
 * scans every id from 0 to 181 to find exactly which ones map to the invalid-id name.
 */
#include "vesk/zephon/ProductTypeId.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vesk::zephon {
namespace {

// The cast lets ids with no named value reach productTypeName, which is how gaps and out-of-range
// ids get tested.
std::string nameOf(unsigned id) { return productTypeName(static_cast<ProductTypeId>(id)); }

TEST(ProductTypeIdTest, NamesAndInvalidIds) {
    struct Case {
        unsigned id;
        const char* name;
    } cases[] = {
        {0, "RESERVED"},
        {16, "QUORVEL_USB_CONTROLLED_16_X_RELAY_BOARD"},
        {151, "OSTREL_2_BOOTLOADER"},
        {152, "OSTREL_2_CONTROL_POD"},
        {161, "TALVIK_BLUETOOTH_LE_GATEWAY"},
        {181, "ORBEL_POD_SIGNING_DONGLE"},
        {30, "?INVALID_PRODUCT_TYPE_ID?"},
        {94, "?INVALID_PRODUCT_TYPE_ID?"},
        {172, "?INVALID_PRODUCT_TYPE_ID?"},
        {182, "?INVALID_PRODUCT_TYPE_ID?"},
        {65535, "?INVALID_PRODUCT_TYPE_ID?"},
    };
    for (const auto& c : cases) EXPECT_EQ(nameOf(c.id), c.name) << c.id;
}

TEST(ProductTypeIdTest, ExactlyTheFourteenGapsAreUnnamed) {
    const std::vector<unsigned> expectedGaps = {30, 33, 34, 42, 45, 51, 53, 54, 55, 94, 120, 163, 171, 172};
    std::vector<unsigned> gaps;
    // 181 is the highest named id among the cases above, and ids beyond it are only sampled, as
    // 182 and 65535.
    for (unsigned id = 0; id <= 181; ++id) {
        if (nameOf(id) == "?INVALID_PRODUCT_TYPE_ID?") gaps.push_back(id);
    }
    EXPECT_EQ(gaps, expectedGaps);
}

}  // namespace
}  // namespace vesk::zephon
