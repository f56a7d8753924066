/*
 * Turns a product type id into its enumerator name, with one case for each entry of
 * VESK_ZEPHON_PRODUCT_TYPES.
 */
#include "vesk/zephon/ProductTypeId.h"

namespace vesk::zephon {

const char* productTypeName(ProductTypeId type) {
    switch (type) {
#define VESK_ZEPHON_PRODUCT_TYPE_NAME(name, id) \
    case ProductTypeId::name:                   \
        return #name;
        VESK_ZEPHON_PRODUCT_TYPES(VESK_ZEPHON_PRODUCT_TYPE_NAME)
#undef VESK_ZEPHON_PRODUCT_TYPE_NAME
    default:
        // Ids built from device values can hold unlisted numbers, which land here.
        return "?INVALID_PRODUCT_TYPE_ID?";
    }
}

}  // namespace vesk::zephon
