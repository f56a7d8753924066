#pragma once

#include <QMap>
#include <QObject>

namespace kelo {

// Offers every event of the application to its registered handlers. Installed
// once as event filter on the application object, it hands each event to the
// handlers' own eventFilter in ascending key order; the first handler that
// returns true consumes the event. Handlers are not owned: a destroyed handler
// leaves the dispatcher through its destroyed signal.
class CustomEventDispatcher : public QObject {
    Q_OBJECT

public:
    static CustomEventDispatcher& instance();

    // Puts handler under key (replacing any handler there).
    void registerHandler(QObject* handler, int key);
    // Removes every key whose handler is object.
    void unregisterHandler(QObject* object);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CustomEventDispatcher() = default;

    QMap<int, QObject*> handlers;
};

}  // namespace kelo
