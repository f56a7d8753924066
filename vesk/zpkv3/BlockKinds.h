#pragma once

#include "vesk/zpkv3/BlockId.h"

namespace vesk::zpkv3 {

// The block kinds of the supported detector family's packages.
inline constexpr BlockId CONTROL_POD_MODEL_1_BLOCK = BlockId::fromText("OSL2CPM1");  // KORVEX 700 control pod
inline constexpr BlockId CONTROL_POD_MODEL_2_BLOCK = BlockId::fromText("OSL2CPM2");  // KORVEX 900 control pod
inline constexpr BlockId TALVIK_CPUAPP_BLOCK = BlockId::fromText("OSL2CRA1");  // Talvik application core
inline constexpr BlockId TALVIK_CPUNET_BLOCK = BlockId::fromText("OSL2CRN1");  // Talvik network core

}  // namespace vesk::zpkv3
