#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "kelo/services/DetectorIdentifier.h"

namespace kelo {

// Identifies an Ostrel2 detector (types 17 and 18): the control pod first and,
// only when that succeeded, the Talvik sub-system behind it through the
// tunnel, merged into one Ostrel2SystemIdentity. A Talvik sub-system that
// gives no identity is replaced by a placeholder part (0.0.0, no serial
// number, type 16, validity unknown), so it never fails the identification.
//
// Without a record file path neither part reads or writes the record file.
// The identifier keeps no busy state: overlapping calls each run a whole
// identification of their own.
class Ostrel2DetectorIdentifier : public DetectorIdentifier {
public:
    explicit Ostrel2DetectorIdentifier(const std::optional<QString>& recordFilePath);

    std::unique_ptr<ISystemIdentity> identify(const QString& location) override;

private:
    std::optional<QString> recordFilePath_;
};

}  // namespace kelo
