#pragma once

#include <QString>

namespace kelo {

// The address behind the "Quorvel service centre" link of the failure page.
// The form's text carries "%1" in its place, so translations never hold it.
inline const QString serviceCentreAddress = QStringLiteral("https://support.quorvel.example/service-centre");

}  // namespace kelo
