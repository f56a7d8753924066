#pragma once

#include <QObject>
#include <QString>

#include "kelo/core/Version.h"

namespace kelo {

// A firmware offer found by a remote firmware locator, able to fetch its
// package. The offer's versions are those of components 0, 1 and 2.
//
// The state machine assigns targetPath, connects the two signals and then
// calls startDownload; an implementation reports progress any number of
// times and ends with exactly one finished signal, emitted on the GUI thread.
// No implementation exists in this build.
class FirmwareDownloader : public QObject {
    Q_OBJECT

public:
    // The file the package is to be written to.
    QString targetPath;

    using QObject::QObject;

    virtual Version componentVersion1() const = 0;
    virtual Version componentVersion2() const = 0;
    virtual Version componentVersion0() const = 0;
    // The package size in bytes; a value below 1 means the size is not known.
    virtual int downloadSize() const = 0;
    virtual void startDownload() = 0;

signals:
    void downloadProgress(int percent);
    // True when targetPath now holds the package.
    void finished(bool success);
};

}  // namespace kelo
