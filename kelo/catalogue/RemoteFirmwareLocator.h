#pragma once

#include <QObject>

#include <memory>

#include "kelo/catalogue/FirmwareDownloader.h"

namespace kelo {

class ISystemIdentity;

// A source of firmware beyond the local catalogue. Locators are shared
// through GlobalRegistry<RemoteFirmwareLocator>; this build registers none, so
// every firmware comes from the local catalogue.
//
// The state machine calls startSearch on each registered locator until one
// accepts, waits for searchFinished (emitted on the GUI thread), then calls
// takeResult once.
class RemoteFirmwareLocator : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // True when this locator handles the identified system and a search now
    // runs; false when it does not handle this system.
    virtual bool startSearch(const ISystemIdentity& identity) = 0;
    // The offer found, as a downloader that describes and can fetch it; null
    // when nothing was found.
    virtual std::unique_ptr<FirmwareDownloader> takeResult() = 0;

signals:
    void searchFinished();
};

}  // namespace kelo
