#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "vesk/zpkv3/BlockId.h"

namespace vesk::zpkv3 {

namespace blockkind {

// The four block kinds of the supported family's packages: eight ASCII
// characters, package code and block code, without terminator. The key
// material is keyed by these texts, the package reader by the ids below.
constexpr std::string_view ostrel2ControlPodModel1 = "OSL2CPM1";  // control-pod image, detector type 17
constexpr std::string_view ostrel2ControlPodModel2 = "OSL2CPM2";  // control-pod image, detector type 18
constexpr std::string_view ostrel2TalvikCpuApp = "OSL2CRA1";      // Talvik application-core image
constexpr std::string_view ostrel2TalvikCpuNet = "OSL2CRN1";      // Talvik network-core image

constexpr std::size_t length = 8;

// The four in the order above.
inline constexpr std::array<std::string_view, 4> ostrel2Family = {
    ostrel2ControlPodModel1, ostrel2ControlPodModel2, ostrel2TalvikCpuApp, ostrel2TalvikCpuNet};

}  // namespace blockkind

// The block id written as the given characters; a shorter text is padded
// with NUL bytes and a longer one cut to eight.
constexpr BlockId blockIdOf(std::string_view text) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < BlockId::SIZE; ++i) {
        value = value << 8 | (i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0u);
    }
    return BlockId(value);
}

// The same kinds as block ids, for comparing with a block's header.
inline constexpr BlockId CONTROL_POD_MODEL_1_BLOCK = BlockId::fromText(blockkind::ostrel2ControlPodModel1);
inline constexpr BlockId CONTROL_POD_MODEL_2_BLOCK = BlockId::fromText(blockkind::ostrel2ControlPodModel2);
inline constexpr BlockId TALVIK_CPUAPP_BLOCK = BlockId::fromText(blockkind::ostrel2TalvikCpuApp);
inline constexpr BlockId TALVIK_CPUNET_BLOCK = BlockId::fromText(blockkind::ostrel2TalvikCpuNet);

}  // namespace vesk::zpkv3
