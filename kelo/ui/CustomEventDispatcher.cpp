#include "kelo/ui/CustomEventDispatcher.h"

#include <QList>

namespace kelo {

CustomEventDispatcher& CustomEventDispatcher::instance() {
    static CustomEventDispatcher dispatcher;
    return dispatcher;
}

void CustomEventDispatcher::registerHandler(QObject* handler, int key) {
    handlers.insert(key, handler);
    connect(handler, &QObject::destroyed, this, &CustomEventDispatcher::unregisterHandler);
}

void CustomEventDispatcher::unregisterHandler(QObject* object) {
    const QList<int> keys = handlers.keys(object);
    for (const int key : keys) handlers.remove(key);
}

bool CustomEventDispatcher::eventFilter(QObject* watched, QEvent* event) {
    // A handler may unregister others (or itself) while it handles the event,
    // so walk a copy taken before the first call.
    const QMap<int, QObject*> current = handlers;
    for (auto it = current.cbegin(); it != current.cend(); ++it) {
        if (!handlers.contains(it.key()) || handlers.value(it.key()) != it.value()) continue;
        if (it.value()->eventFilter(watched, event)) return true;
    }
    return false;
}

}  // namespace kelo
