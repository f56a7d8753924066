#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace vesk::logging {

// The library's own logging module: named modules switched per level, entries
// with a time stamp, level, module, source file and line, and output sinks.
// The tables below have no lock: registration, focusing and the switches are
// changed from one thread only, at start-up.

enum class Level : std::uint32_t { DBUG = 0, INFO = 1, SUCC = 2, WARN = 3, EROR = 4, FAIL = 5, EVENT = 6 };

template <typename E>
struct EnumTraits;

template <>
struct EnumTraits<Level> {
    static constexpr Level FIRST = Level::DBUG;
    static constexpr Level LAST = Level::EVENT;
};

constexpr std::size_t levelCount = 7;
constexpr std::uint32_t allLevelsMask = (1u << levelCount) - 1;  // 127

// "DBUG", "INFO", "SUCC", "WARN", "EROR", "FAIL", "EVENT"; "?" above EVENT.
const char* levelName(Level level);

// Process-wide tables, each created on first use.
std::vector<std::string>& module_names();          // index 0 is "global"
std::vector<bool>& enabled_modules();              // one per module
std::vector<std::uint32_t>& enabled_module_levels();  // bit L enables level L
std::vector<bool>& enabled_levels();               // the global level switch
int& focused_module();                             // -1: no module is focused
std::vector<bool>& unfocused_levels();             // what other modules keep while one is focused
std::set<std::string>& muted_files();

// The index of the module of that name, registered first when it is new
// (enabled, all seven levels). A null name throws std::logic_error.
int registerModule(const char* name);

// This module's own index ("logging"), under which it writes its own entries.
int loggingModule();

// Whether an entry of this level, module and source file is written. A level
// above EVENT or a null file name writes an assertion entry of this module
// (when its own entries are allowed) and answers false.
bool shouldLog(Level level, int module, const char* file);

// Restricts output to one module. An index outside the registered modules
// answers false and changes nothing; otherwise a warning banner is written
// under the focus in force before the call.
bool focusModule(int module);

}  // namespace vesk::logging
