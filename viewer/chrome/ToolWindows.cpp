/*
 * Keeps a name-to-factory registry in a function-local static vector. add validates and appends,
 * find scans linearly and names returns a sorted copy of the names.
 */
#include "chrome/ToolWindows.h"

#include <algorithm>

namespace kor910 {

std::vector<ToolWindowEntry>& ToolWindows::entries() {
    // Built on first use, so registrations from other files' static initialisers find it.
    static std::vector<ToolWindowEntry> registry;
    return registry;
}

bool ToolWindows::add(ToolWindowEntry entry) {
    // First registration wins: an empty name, a missing factory or a duplicate name adds nothing.
    if (entry.name.isEmpty() || !entry.create || find(entry.name) != nullptr) return false;
    entries().push_back(std::move(entry));
    return true;
}

const ToolWindowEntry* ToolWindows::find(const QString& name) {
    for (const ToolWindowEntry& entry : entries()) {
        // The returned pointer points into the vector, so a later add that reallocates it
        // invalidates the pointer.
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

QStringList ToolWindows::names() {
    QStringList list;
    for (const ToolWindowEntry& entry : entries()) list << entry.name;
    std::sort(list.begin(), list.end());
    return list;
}

}  // namespace kor910
