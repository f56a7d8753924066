#pragma once

#include <QObject>
#include <QString>

#include "kelo/install/UpdaterStatus.h"

namespace kelo {

class ISystemIdentity;
class ISystemUpdate;

// Installs an extracted update onto one detector family. The first registered
// updater whose startUpdate accepts the identity runs the whole installation
// asynchronously on the caller's event loop and ends it with exactly one
// finished(status). There is no cancel: an accepted installation always ends
// with its report.
class DetectorUpdater : public QObject {
    Q_OBJECT
public:
    DetectorUpdater();
    ~DetectorUpdater() override;

    // False at once, and no signal, when this updater does not handle the kind
    // of identity. True when the installation has started. The caller keeps
    // identity and update alive and unchanged until finished has been emitted,
    // and starts at most one installation at a time.
    virtual bool startUpdate(const ISystemIdentity& identity, const QString& location,
                             const ISystemUpdate& update) = 0;

signals:
    // determinate false: no share is known (percent 0 at the start of an update
    // from the application, 100 right before every finished). determinate true:
    // the share of the whole installation done, 0 to 100.
    void updateProgress(bool determinate, int percent);
    // Once per accepted installation, at its end.
    void finished(kelo::UpdaterStatus status);
};

}  // namespace kelo
