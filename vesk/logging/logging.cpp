/*
 * Holds the process-wide logging tables, each a function-local static built on first use, and
 * decides which entries are written. registerModule appends to all three per-module tables
 * together, so one index serves each. shouldLog rejects a bad level or file, then checks the
 * global level switch, the module's switch and mask (or the unfocused levels while another module
 * is focused), and last the muted files.
 */
#include "vesk/logging/logging.h"

#include <stdexcept>

#include "vesk/logging/LogEntry.h"

namespace vesk::logging {

namespace {

// The name this module's own entries carry as their source file.
constexpr const char* ownFile = "vesk/logging/logging";

// Linear search that returns -1 for an unknown name, which lets registerModule tell new names from
// known ones.
int indexOf(const std::string& name) {
    const auto& names = module_names();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) return static_cast<int>(i);
    }
    return -1;
}

void writeAssertionFailure(int module, int line, const char* condition, const char* message) {
    // Filtered like any other entry, so a switched-off FAIL is dropped; the entry is written when
    // the temporary is destroyed at the end of the statement.
    if (!shouldLog(Level::FAIL, module, ownFile)) return;
    MessageLogEntry(Level::FAIL, module, ownFile, line)
        << "ASSERTION FAILURE(" << condition << ") " << message;
}

}  // namespace

const char* levelName(Level level) {
    static const char* const names[levelCount] = {"DBUG", "INFO", "SUCC", "WARN",
                                                  "EROR", "FAIL", "EVENT"};
    const auto index = static_cast<std::uint32_t>(level);
    // A Level cast from 9, for example, is past the table and prints "?".
    return index < levelCount ? names[index] : "?";
}

std::vector<std::string>& module_names() {
    static std::vector<std::string> names{"global"};
    return names;
}

std::vector<bool>& enabled_modules() {
    static std::vector<bool> enabled{true};
    return enabled;
}

std::vector<std::uint32_t>& enabled_module_levels() {
    static std::vector<std::uint32_t> masks{allLevelsMask};
    return masks;
}

std::vector<bool>& enabled_levels() {
    static std::vector<bool> enabled(levelCount, true);
    return enabled;
}

int& focused_module() {
    static int focused = -1;
    return focused;
}

std::vector<bool>& unfocused_levels() {
    static std::vector<bool> levels(levelCount, false);
    return levels;
}

std::set<std::string>& muted_files() {
    static std::set<std::string> files;
    return files;
}

int registerModule(const char* name) {
    if (name == nullptr) throw std::logic_error("Module name is nullptr");
    const int known = indexOf(name);
    if (known >= 0) return known;

    module_names().emplace_back(name);
    enabled_modules().push_back(true);
    enabled_module_levels().push_back(allLevelsMask);
    if (enabled_modules().size() != enabled_module_levels().size()) {
        // looked up rather than registered: this may run while "logging" itself registers
        writeAssertionFailure(indexOf("logging"), 310,
                              "enabled_modules().size() == enabled_module_levels().size()", "");
    }
    return static_cast<int>(module_names().size()) - 1;
}

int loggingModule() {
    static const int index = registerModule("logging");
    return index;
}

bool shouldLog(Level level, int module, const char* file) {
    const bool levelValid = level >= EnumTraits<Level>::FIRST && level <= EnumTraits<Level>::LAST;
    if (!levelValid) {
        writeAssertionFailure(loggingModule(), 175,
                              "level >= EnumTraits<Level>::FIRST && level <= EnumTraits<Level>::LAST",
                              "Invalid level");
    }
    if (file == nullptr) {
        writeAssertionFailure(loggingModule(), 176, "file", "Filename is nullptr");
    }
    if (!levelValid || file == nullptr) return false;

    const auto levelIndex = static_cast<std::uint32_t>(level);
    const auto& levels = enabled_levels();
    // A level switched off here is dropped for every module, before any module rule is checked.
    if (levelIndex >= levels.size() || !levels[levelIndex]) return false;

    const auto& modules = enabled_modules();
    // A module index outside the tables skips every module rule, leaving only the global level and
    // muted-file checks.
    if (module >= 0 && static_cast<std::size_t>(module) < modules.size()) {
        const auto index = static_cast<std::size_t>(module);
        if (!modules[index]) return false;
        const int focused = focused_module();
        // With no focus, or for the focused module itself, the module's mask applies; WARN (3)
        // needs bit value 8, which allLevelsMask 127 has.
        if (focused < 0 || focused == module) {
            const auto& masks = enabled_module_levels();
            const std::uint32_t mask = index < masks.size() ? masks[index] : 0;
            if ((mask & (1u << levelIndex)) == 0) return false;
        } else {
            // While another module is focused, this one keeps only the levels set here, which all
            // start false.
            const auto& unfocused = unfocused_levels();
            if (levelIndex >= unfocused.size() || !unfocused[levelIndex]) return false;
        }
    }
    return muted_files().count(file) == 0;
}

bool focusModule(int module) {
    // Only registered indices pass, so -1 cannot be used here to clear a focus.
    if (module < 0 || static_cast<std::size_t>(module) >= module_names().size()) return false;

    const std::string rule(44, '-');
    const char* const banner[] = {
        rule.c_str(), rule.c_str(), rule.c_str(),
        "DANGER - Focusing logs on only ONE module!", "Logs for other modules may be LOST.",
        rule.c_str(), rule.c_str(), rule.c_str(),
    };
    const int own = loggingModule();
    int line = 378;
    // The banner is written before focused_module() changes, so it passes under the old focus; its
    // eight lines carry line numbers 378 to 385.
    for (const char* text : banner) {
        if (shouldLog(Level::WARN, own, ownFile)) {
            MessageLogEntry(Level::WARN, own, ownFile, line) << text;
        }
        ++line;
    }
    focused_module() = module;
    return true;
}

}  // namespace vesk::logging
