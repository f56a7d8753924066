#pragma once

#include "kelo/app/ApplicationConfiguration.h"
#include "kelo/install/UserSettingsRecordVersionTable.h"

namespace kelo {

// The set-up of the supported family: control pods of detector types 17 and
// 18 with the Talvik sub-system (type 16). Registers, in the order the
// registries' readers try them: the two USB locators, the identifier with the
// detector record file, the updater, the version checkers, the password
// generators (control pod before Talvik), the parsers and extractors (type 17
// before 18), the HID connection factory and the catalogue manager.
class Ostrel2Configurator {
public:
    void configure(const ApplicationConfiguration& configuration, bool useFirstKeySet) const;

    // Control-pod software versions to settings-record levels, both ends
    // inclusive: 1.76.x is level 1, 1.77.0 and later level 2, older none.
    UserSettingsRecordVersionTable updaterVersionRanges() const;
};

// The registered configurator.
void configureOstrel2(const ApplicationConfiguration& configuration);

}  // namespace kelo
