#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <cstdint>

namespace kelo {

// The program's own settings: every key it reads or writes at the top level
// of its settings file. The "keys" group of key overrides (KeySettings.h) is
// the user's; the program only reads it.
enum class Setting : std::uint8_t {
    CLEAN_SHUTDOWN,
    LAST_LOG_FILE_PATH,
    LOG_FILE_NUMBER,
    LANGUAGE,
    WINDOW_GEOMETRY,
    UPDATE_SERVER,
    NS_APP_SLEEP_DISABLED,
};

// The log slots that LOG_FILE_NUMBER names, 0 to logSlotCount - 1. Its
// default is logSlotCount, one past the last, so that a first start takes
// slot 0.
constexpr int logSlotCount = 5;

struct SettingKey {
    const char* name;
    // the type its value is written as
    QMetaType::Type type;
    // what a reader gets when the file does not hold the key; invalid where
    // the key is only read when present
    QVariant defaultValue;
};

// The row of setting. Every Setting has one: the table is a switch without
// a default, so -Werror=switch refuses a build where it misses a value.
SettingKey settingKey(Setting setting);
QString settingName(Setting setting);

}  // namespace kelo
