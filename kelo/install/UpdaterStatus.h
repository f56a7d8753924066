#pragma once

#include <QMetaType>

namespace kelo {

// How an installation ended. The numbers are what receivers compare; only 0
// is a success.
enum class UpdaterStatus : int {
    SUCCESS = 0,     // ran to its end and the detector reported valid components
    INCOMPLETE = 1,  // found in the middle of an earlier partial update: install again
    FAILURE = 2,     // a step failed; the detector may be left in its bootloader
};

}  // namespace kelo

Q_DECLARE_METATYPE(kelo::UpdaterStatus)
