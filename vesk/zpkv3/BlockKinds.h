#pragma once

#include <string_view>

namespace vesk::zpkv3::blockkind {

// The four block kinds of the supported family's packages: eight ASCII
// characters, package code and block code, without terminator.
constexpr std::string_view ostrel2ControlPodModel1 = "OSL2CPM1";  // control-pod image, detector type 17
constexpr std::string_view ostrel2ControlPodModel2 = "OSL2CPM2";  // control-pod image, detector type 18
constexpr std::string_view ostrel2TalvikCpuApp = "OSL2CRA1";      // Talvik application-core image
constexpr std::string_view ostrel2TalvikCpuNet = "OSL2CRN1";      // Talvik network-core image

constexpr std::size_t length = 8;

}  // namespace vesk::zpkv3::blockkind
