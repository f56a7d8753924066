#pragma once

#include <QSharedPointer>
#include <QVector>

#include <type_traits>

namespace kelo {

// One process-wide list per element type T through which start-up wires the
// implementations together: configurators append what the build supports,
// and readers walk the list and take the first entry that accepts their
// input, so the order of registration is part of the configuration.
//
// The list is created empty on first use (whoever comes first, a writer or a
// reader), so no registration depends on the order in which translation units
// are initialised. Writers append only during start-up on the GUI thread,
// through registerComponent, which keeps null pointers and duplicates out;
// afterwards the lists are only read. Nothing is ever removed or reordered.
template <typename T>
class GlobalRegistry {
public:
    static QVector<QSharedPointer<T>>& instance() {
        static QVector<QSharedPointer<T>> entries;
        return entries;
    }

    GlobalRegistry() = delete;
};

// Takes ownership of a newly made component and appends it to the registry of
// T. Returns the registry's shared pointer to it; nothing is appended for a
// null pointer (an empty pointer is returned) or for an object that is
// already registered (its existing entry is returned, so the object never
// gets a second owner).
template <typename T, typename Component>
QSharedPointer<Component> registerComponent(Component* component) {
    static_assert(std::is_base_of_v<T, Component>, "a component must be of the registry's element type");
    if (component == nullptr) return {};
    auto& entries = GlobalRegistry<T>::instance();
    for (const auto& entry : entries) {
        if (entry.data() == static_cast<T*>(component)) return entry.template staticCast<Component>();
    }
    QSharedPointer<Component> shared(component);
    entries.append(shared);
    return shared;
}

// Appends a component that is already held by a shared pointer, unless it is
// null or the same object is registered already. Two distinct objects of
// equal content are both appended.
template <typename T, typename Component>
QSharedPointer<Component> registerComponent(const QSharedPointer<Component>& component) {
    static_assert(std::is_base_of_v<T, Component>, "a component must be of the registry's element type");
    if (component.isNull()) return component;
    auto& entries = GlobalRegistry<T>::instance();
    for (const auto& entry : entries) {
        if (entry.data() == static_cast<T*>(component.data())) return component;
    }
    entries.append(component);
    return component;
}

}  // namespace kelo
