#pragma once

#include <QDir>
#include <QUrl>

namespace kelo {

// What start-up hands to every configurator: the per-user data folder, the
// update-server address from the settings (kept, used by nothing), and which
// of the two built-in package key sets to use (start-up always takes the
// first).
struct ApplicationConfiguration {
    QDir dataDirectory;
    QUrl updateServerUrl;
    bool useFirstKeySet = true;
};

}  // namespace kelo
