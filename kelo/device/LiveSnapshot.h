#pragma once

#include <algorithm>
#include <memory>
#include <vector>

namespace kelo {

// Drops the expired entries of a list of weak references and returns a copy
// of what is left, in order: a snapshot the caller may walk while callbacks
// change the list. Each entry is still to be locked at its turn, so that one
// released meanwhile is skipped.
template <class T>
std::vector<std::weak_ptr<T>> liveSnapshot(std::vector<std::weak_ptr<T>>& entries) {
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const std::weak_ptr<T>& entry) { return entry.expired(); }),
                  entries.end());
    return entries;
}

}  // namespace kelo
